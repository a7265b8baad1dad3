#include "ListFilter.h"

#include "CatalogueText.h"

QString ListFilter::filterExpression(const Dataset* categories) const
{
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::InStock:
        return QStringLiteral("Home='True'");
    case Kind::Lent:
        return QStringLiteral("Home='False'");
    case Kind::Category:
        return QStringLiteral("Cat%1='true'").arg(category);
    case Kind::Movie:
        return CatalogueText::movieCategoryCondition(categories, CatalogueText::ConditionForm::Filter);
    }
    return QString();
}

QString ListFilter::sqlCondition(const Dataset* categories) const
{
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::InStock:
        return QStringLiteral("Home LIKE True");
    case Kind::Lent:
        return QStringLiteral("Home LIKE False");
    case Kind::Category:
        return QStringLiteral("Cat%1 LIKE True").arg(category);
    case Kind::Movie:
        return CatalogueText::movieCategoryCondition(categories, CatalogueText::ConditionForm::Sql);
    }
    return QString();
}
