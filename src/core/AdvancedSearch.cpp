#include "AdvancedSearch.h"

#include "CatalogueSchema.h"
#include "CatalogueText.h"

#include <algorithm>

const QString AdvancedSearch::ShownCaption = QStringLiteral("Скрыть <<");
const QString AdvancedSearch::HiddenCaption = QStringLiteral("Дополнительно >>");
const QString AdvancedSearch::DefaultCaption = QStringLiteral("Дополнительо >>");

bool AdvancedSearch::isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString AdvancedSearch::pattern(const QString& text, Match match)
{
    const QString escaped = text == QLatin1String("*")
        ? QStringLiteral("%")
        : CatalogueText::escapeLikePattern(text, CatalogueText::EscapeMode::Like);
    switch (match) {
    case Match::Anywhere:
        return QLatin1Char('%') + escaped + QLatin1Char('%');
    case Match::Start:
        return escaped + QLatin1Char('%');
    case Match::Whole:
        break;
    }
    return escaped;
}

AdvancedSearch::Query AdvancedSearch::build(const Criteria& criteria)
{
    Query query;
    query.place = criteria.place;
    query.pattern = pattern(criteria.text, criteria.match);
    const QString any = QStringLiteral("%");
    switch (criteria.place) {
    case Place::Contents:
        query.values = { { QStringLiteral("FindText"), query.pattern } };
        break;
    case Place::Title:
        query.values = { { QStringLiteral("FindText"), query.pattern }, { QStringLiteral("FindNum"), any } };
        break;
    case Place::Number:
        query.values = { { QStringLiteral("FindText"), any }, { QStringLiteral("FindNum"), query.pattern } };
        break;
    }
    if (!extraCriteriaShown(criteria.moreCaption))
        return query;

    QVector<int> categories;
    for (const int i : criteria.categories) {
        // Only the ten category columns exist, whatever the category table holds.
        if (i >= 0 && i < Catalogue::MaxCategories && !categories.contains(i))
            categories << i;
    }
    std::sort(categories.begin(), categories.end());
    if (!categories.isEmpty()) {
        QStringList terms;
        for (const int i : categories)
            terms << QStringLiteral("Cat%1 LIKE True").arg(i);
        query.extraLines << QStringLiteral("AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (criteria.stock == Stock::InStock) {
        query.extraLines << QStringLiteral("AND Диски.Home LIKE True");
    } else if (criteria.stock == Stock::Lent) {
        query.extraLines << QStringLiteral("AND Диски.Home LIKE False");
        // A key compared by "=": the catalogue's LIKE takes a number as a yes/no value.
        if (criteria.borrowerKey.isValid()) {
            query.extraLines << QStringLiteral("AND Диски.Who = :WhoKey");
            query.values.append({ QStringLiteral("WhoKey"), criteria.borrowerKey });
        }
    }
    if (criteria.diskTypeKey.isValid()) {
        query.extraLines << QStringLiteral("AND Диски.DiskType = :DiskTypeKey");
        query.values.append({ QStringLiteral("DiskTypeKey"), criteria.diskTypeKey });
    }
    return query;
}
