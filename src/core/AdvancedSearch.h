#pragma once
// The advanced search's rules, apart from its window: which text pattern and which extra SQL lines
// the search window's settings give the list query it searches. The window gathers the settings, this
// turns them into a Query, and CatalogueModel::advancedSearch() puts the query on the list.
//
// Everything the user typed or picked reaches the engine as a bound value: the pattern as FindText or
// FindNum, the borrower and the media type as WhoKey and DiskTypeKey. The lines themselves hold only
// column names the program chose (Cat0 to Cat9 by the position of a checked category).

#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class AdvancedSearch
{
public:
    /// "Искать в:": the content items' names, the disks' titles or the disks' numbers.
    enum class Place { Contents = 0, Title = 1, Number = 2 };
    /// "Совпадение:": anywhere in the field, at its start, or the whole field.
    enum class Match { Anywhere = 0, Start = 1, Whole = 2 };
    /// "В наличии": not considered, in stock, lent out.
    enum class Stock { Ignore = 0, InStock = 1, Lent = 2 };

    /// The captions of the window's "more" button, which are its state: the extra criteria count only
    /// while it reads ShownCaption. DefaultCaption is what a preset without the caption gives (spelt as
    /// the Windows version spelt it), and it keeps the extra criteria out like HiddenCaption.
    static const QString ShownCaption; ///< "Скрыть <<"
    static const QString HiddenCaption; ///< "Дополнительно >>"
    static const QString DefaultCaption; ///< "Дополнительо >>"

    struct Criteria
    {
        QString text; ///< the pattern as typed
        Place place = Place::Contents;
        Match match = Match::Anywhere;
        QString moreCaption = HiddenCaption; ///< the caption of the "more" button
        QVector<int> categories; ///< positions of the checked categories
        Stock stock = Stock::Ignore;
        QVariant borrowerKey; ///< Люди.Key of the borrower picked, invalid for "Не учитывать"
        QVariant diskTypeKey; ///< Носитель.Key of the media type picked, invalid for "Не учитывать"
    };

    struct Query
    {
        Place place = Place::Contents;
        /// The LIKE pattern made of the typed text.
        QString pattern;
        /// The lines that follow the list query's four lines, in order.
        QStringList extraLines;
        /// Every named value the list query is opened with: FindText (and FindNum for the disk list),
        /// then the values the extra lines name.
        QVector<QPair<QString, QVariant>> values;
    };

    /// The typed text is nothing but blanks: there is nothing to search for.
    static bool isBlank(const QString& text);
    /// The LIKE pattern of a typed text: "*" alone matches everything, anything else matches itself
    /// ("%", "_", "[" and "^" included), anywhere, at the start or as the whole field.
    static QString pattern(const QString& text, Match match);
    /// The extra criteria count: the "more" button shows that they are shown.
    static bool extraCriteriaShown(const QString& moreCaption) { return moreCaption == ShownCaption; }
    static Query build(const Criteria& criteria);
};

Q_DECLARE_METATYPE(AdvancedSearch::Place)
