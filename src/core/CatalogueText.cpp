#include "CatalogueText.h"

#include "Dataset.h"

namespace CatalogueText {

QString escapeLikePattern(const QString& text, EscapeMode mode)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (mode == EscapeMode::Like) {
            if (c == QLatin1Char('%') || c == QLatin1Char('[') || c == QLatin1Char('^') || c == QLatin1Char('_')) {
                out += QLatin1Char('[');
                out += c;
                out += QLatin1Char(']');
                continue;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

QString movieCategoryCondition(const Dataset* categories, ConditionForm form)
{
    const QString suffix = form == ConditionForm::Sql ? QStringLiteral(" LIKE True") : QStringLiteral("='true'");
    QStringList terms;
    if (categories && categories->isOpen()) {
        const int movie = categories->fieldIndex(QStringLiteral("Movie"));
        for (int i = 0; i < categories->rowCount(); ++i) {
            if (categories->value(i, movie).toBool())
                terms << QStringLiteral("Cat%1").arg(i) + suffix;
        }
    }
    if (terms.isEmpty())
        return QStringLiteral("Key=100000");
    return terms.join(QStringLiteral(" OR "));
}

QString mpaaHint(const QString& code)
{
    if (code == QLatin1String("G"))
        return QStringLiteral("Нет возрастных ограничений");
    if (code == QLatin1String("PG"))
        return QStringLiteral("Рекомендуется присутствие родителей");
    if (code == QLatin1String("PG-13"))
        return QStringLiteral("Детям до 13 лет просмотр не желателен");
    if (code == QLatin1String("R"))
        return QStringLiteral("Лицам до 17 лет обязательно присутствие взрослого");
    if (code == QLatin1String("NC-17"))
        return QStringLiteral("Лицам до 17 лет просмотр запрещён");
    return QStringLiteral("G — Нет возрастных ограничений. \nPG — Рекомендуется присутствие родителей. \nPG-13 — "
                          "Детям до 13 лет просмотр не желателен. \nR — Лицам до 17 лет обязательно присутствие "
                          "взрослого. \nNC-17 — Лицам до 17 лет просмотр запрещён.");
}

} // namespace CatalogueText
