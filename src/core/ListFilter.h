#pragma once
// The list filter in force: in stock, lent out, one category or the film categories. One value gives
// both of its forms, so they cannot drift apart: the client-side filter of the disk list and the SQL
// condition of the contents list.

#include <QString>

class Dataset;

struct ListFilter
{
    enum class Kind { None, InStock, Lent, Category, Movie };

    Kind kind = Kind::None;
    int category = -1; ///< for Kind::Category: the index i of column Cat<i>

    static ListFilter none() { return {}; }
    static ListFilter inStock() { return { Kind::InStock, -1 }; }
    static ListFilter lent() { return { Kind::Lent, -1 }; }
    static ListFilter inCategory(int index) { return { Kind::Category, index }; }
    static ListFilter movie() { return { Kind::Movie, -1 }; }

    bool isActive() const { return kind != Kind::None; }
    /// The disk list's filter expression: "Home='True'", "Cat3='true'", ... ("" for none). The film
    /// form depends on which categories are film categories, so it takes the category table.
    QString filterExpression(const Dataset* categories) const;
    /// The contents list's condition on its disk: "Home LIKE True", "Cat3 LIKE True", ... ("" for none).
    QString sqlCondition(const Dataset* categories) const;

    bool operator==(const ListFilter& other) const { return kind == other.kind && category == other.category; }
    bool operator!=(const ListFilter& other) const { return !(*this == other); }
};
