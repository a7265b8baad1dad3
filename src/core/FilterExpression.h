#pragma once
// Client-side filter expressions of the form the windows set on open datasets:
// "Home='True'", "Cat3='true' OR Cat5='true'", "Key=100000". Terms are field, comparison and a
// quoted text or a number; AND binds tighter than OR; parentheses group.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class FilterExpression
{
public:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    struct Term
    {
        QString field;
        Op op;
        QVariant literal; ///< QString for a quoted literal, qlonglong or double for a number
        mutable int fieldIndex = -1; ///< resolved by the dataset that evaluates the expression
    };
    struct Node
    {
        enum class Kind { Term, And, Or } kind = Kind::Term;
        Term term;
        std::unique_ptr<Node> left, right;
    };

    /// Parses text; an empty text gives an expression that lets every row pass.
    static std::unique_ptr<FilterExpression> parse(const QString& text, QString* error = nullptr);

    const Node* root() const { return m_root.get(); }
    /// Every term, in order; a dataset resolves their fields once before evaluating rows.
    std::vector<const Term*> terms() const;

private:
    std::unique_ptr<Node> m_root;
};
