#include "MovieFields.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace MovieFields {

namespace {

    struct Step
    {
        QStringList members; ///< alternatives, the first present one counts
        bool each = false; ///< "member[]" or "member[key=...]"
        QString key; ///< filter member, empty for "member[]"
        QStringList accepted; ///< filter values
    };

    Step parseStep(const QString& text)
    {
        Step step;
        const qsizetype open = text.indexOf(QLatin1Char('['));
        if (open < 0 || !text.endsWith(QLatin1Char(']'))) {
            step.members = text.split(QLatin1Char('/'));
            return step;
        }
        step.members = text.left(open).split(QLatin1Char('/'));
        step.each = true;
        const QString filter = text.mid(open + 1, text.size() - open - 2);
        const qsizetype equals = filter.indexOf(QLatin1Char('='));
        if (equals > 0) {
            step.key = filter.left(equals);
            step.accepted = filter.mid(equals + 1).split(QLatin1Char(','));
        }
        return step;
    }

    QString asText(const QJsonValue& value)
    {
        if (value.isString())
            return value.toString();
        if (value.isDouble()) {
            const double d = value.toDouble();
            return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d);
        }
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return QString();
    }

    QJsonValue member(const QJsonObject& object, const QStringList& alternatives)
    {
        for (const QString& name : alternatives) {
            const QJsonValue value = object.value(name);
            if (!value.isNull() && !value.isUndefined() && !(value.isString() && value.toString().trimmed().isEmpty()))
                return value;
        }
        return QJsonValue::Undefined;
    }

    QStringList distinctTexts(const QJsonArray& values, int limit)
    {
        QStringList texts;
        for (const QJsonValue& value : values) {
            const QString text = asText(value).trimmed();
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
            if (texts.size() == limit)
                break;
        }
        return texts;
    }

    qint64 firstInteger(const QJsonArray& values)
    {
        for (const QJsonValue& value : values) {
            bool ok = false;
            const double d = value.isDouble() ? value.toDouble() : asText(value).trimmed().toDouble(&ok);
            if ((value.isDouble() || ok) && std::isfinite(d) && d > 0 && d < 1e15)
                return qint64(std::llround(d));
        }
        return 0;
    }

    QList<QDate> dates(const QJsonArray& values)
    {
        QList<QDate> found;
        for (const QJsonValue& value : values) {
            const QDate date = isoDate(asText(value));
            if (date.isValid())
                found << date;
        }
        return found;
    }

} // namespace

QJsonArray find(const QJsonObject& object, const QString& path)
{
    QJsonArray current { object };
    for (const QString& part : path.split(QLatin1Char('.'))) {
        const Step step = parseStep(part);
        QJsonArray next;
        for (const QJsonValue& value : std::as_const(current)) {
            const QJsonValue found = member(value.toObject(), step.members);
            if (!step.each) {
                if (!found.isUndefined())
                    next.append(found);
                continue;
            }
            for (const QJsonValue& element : found.toArray()) {
                if (step.key.isEmpty() || step.accepted.contains(asText(element.toObject().value(step.key))))
                    next.append(element);
            }
        }
        current = next;
    }
    return current;
}

QJsonObject apply(const Rule* rules, int count, const QJsonObject& object)
{
    QJsonObject movie;
    for (int i = 0; i < count; ++i) {
        const QString path = QString::fromUtf8(rules[i].path);
        movie.insert(QLatin1String(rules[i].member), rules[i].read(path.isEmpty() ? QJsonArray() : find(object, path)));
    }
    return movie;
}

QJsonValue text(const QJsonArray& values)
{
    const QStringList texts = distinctTexts(values, 1);
    return texts.isEmpty() ? QString() : texts.first();
}

QJsonValue names(const QJsonArray& values)
{
    return distinctTexts(values, -1).join(QStringLiteral(", "));
}

QJsonValue leadingNames(const QJsonArray& values)
{
    return distinctTexts(values, maxCastNames).join(QStringLiteral(", "));
}

QJsonValue integer(const QJsonArray& values)
{
    return QJsonValue(firstInteger(values));
}

QJsonValue integerText(const QJsonArray& values)
{
    return QString::number(firstInteger(values));
}

QJsonValue number(const QJsonArray& values)
{
    for (const QJsonValue& value : values) {
        bool ok = value.isDouble();
        const double d = ok ? value.toDouble() : asText(value).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d) && d > 0)
            return d;
    }
    return 0.0;
}

QJsonValue yearOfDate(const QJsonArray& values)
{
    const QList<QDate> found = dates(values);
    return found.isEmpty() ? 0 : found.first().year();
}

QJsonValue russianDate(const QJsonArray& values)
{
    const QList<QDate> found = dates(values);
    return found.isEmpty() ? QString() : russianDate(found.first());
}

QJsonValue earliestRussianDate(const QJsonArray& values)
{
    const QList<QDate> found = dates(values);
    return found.isEmpty() ? QString() : russianDate(*std::min_element(found.begin(), found.end()));
}

QJsonValue mpaa(const QJsonArray& values)
{
    // kinopoisk.dev writes "pg13" and "nc17"; the card and the client's hints know "PG-13" and "NC-17".
    const QString code = text(values).toString().toUpper().remove(QLatin1Char(' '));
    QString written;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (i > 0 && code.at(i).isDigit() && code.at(i - 1).isLetter())
            written += QLatin1Char('-');
        written += code.at(i);
    }
    return written;
}

QJsonValue zero(const QJsonArray&)
{
    return 0;
}

QString russianDate(const QDate& date)
{
    static const char* const months[] = { "января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                          "июля",   "августа", "сентября", "октября", "ноября", "декабря" };
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(QString::fromUtf8(months[date.month() - 1])).arg(date.year());
}

QDate isoDate(const QString& text)
{
    if (text.size() < 10)
        return QDate();
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QJsonObject searchItem(qint64 id, const QString& title, const QString& origTitle, int year)
{
    return { { QStringLiteral("id"), QJsonValue(id) },
             { QStringLiteral("title"), title },
             { QStringLiteral("origTitle"), origTitle },
             { QStringLiteral("year"), year } };
}

bool searchList(const QJsonObject& reply, const char* results, const SearchPaths& paths, QJsonArray* list)
{
    const QJsonValue found = reply.value(QLatin1String(results));
    if (!found.isArray())
        return false;
    QJsonArray items;
    for (const QJsonValue& value : found.toArray()) {
        const QJsonObject result = value.toObject();
        const qint64 id = integer(find(result, QStringLiteral("id"))).toInteger();
        if (id <= 0)
            continue;
        const QString title = text(find(result, QLatin1String(paths.title))).toString();
        QString origTitle = text(find(result, QLatin1String(paths.origTitle))).toString();
        if (origTitle == title)
            origTitle.clear();
        const int year = int(paths.readYear(find(result, QLatin1String(paths.year))).toInteger());
        items.append(searchItem(id, title, origTitle, year));
    }
    *list = items;
    return true;
}

QJsonObject posterItem(int width, int height, const QString& previewUrl, const QString& url)
{
    return { { QStringLiteral("width"), QString::number(width) },
             { QStringLiteral("height"), QString::number(height) },
             { QStringLiteral("size"), QStringLiteral("0") },
             { QStringLiteral("previewURL"), previewUrl },
             { QStringLiteral("url"), url } };
}

bool isImageAddress(const QString& address, const QStringList& hosts)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() || url.port() != -1)
        return false;
    for (const QString& host : hosts) {
        if (url.host().compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace MovieFields
