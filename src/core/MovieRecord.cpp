#include "MovieRecord.h"

#include "Dataset.h"
#include "Internet.h"

#include <QJsonValue>

namespace MovieRecord {

namespace {

    const QStringList& monthNames()
    {
        static const QStringList names {
            QStringLiteral("января"),   QStringLiteral("февраля"), QStringLiteral("марта"),  QStringLiteral("апреля"),
            QStringLiteral("мая"),      QStringLiteral("июня"),    QStringLiteral("июля"),   QStringLiteral("августа"),
            QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")
        };
        return names;
    }

    bool readWholeNumber(const QString& text, int* value)
    {
        if (text.isEmpty() || text.size() > 9)
            return false;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        *value = text.toInt();
        return true;
    }

    // The boxes of the editor by kind, named by the fields they show.
    const QStringList& textFields()
    {
        static const QStringList fields = [] {
            QStringList f { QStringLiteral("Title"),      QStringLiteral("OrigTitle"),  QStringLiteral("Tagline"),
                            QStringLiteral("Genre"),      QStringLiteral("Country"),    QStringLiteral("Director"),
                            QStringLiteral("Producer"),   QStringLiteral("Writer"),     QStringLiteral("Music"),
                            QStringLiteral("MPAA"),       QStringLiteral("Starring"),   QStringLiteral("Description"),
                            QStringLiteral("Quality"),    QStringLiteral("Format"),     QStringLiteral("Subtitles"),
                            QStringLiteral("VideoCodec"), QStringLiteral("Resolution"), QStringLiteral("Signature"),
                            QStringLiteral("Bonus") };
            for (int n = 1; n <= 5; ++n) {
                f << QStringLiteral("Audio%1Language").arg(n) << QStringLiteral("Audio%1Translation").arg(n)
                  << QStringLiteral("Audio%1Codec").arg(n);
            }
            return f;
        }();
        return fields;
    }

    const QStringList& numberFields()
    {
        static const QStringList fields = [] {
            QStringList f { QStringLiteral("Year"), QStringLiteral("Duration"), QStringLiteral("RatingKinoPoisk"),
                            QStringLiteral("RatingIMDB"), QStringLiteral("VideoBitrate") };
            for (int n = 1; n <= 5; ++n)
                f << QStringLiteral("Audio%1Bitrate").arg(n);
            return f;
        }();
        return fields;
    }

    bool isEditing(const Dataset* movie)
    {
        return movie->state() == Dataset::State::Edit || movie->state() == Dataset::State::Insert;
    }

} // namespace

const QStringList& genres()
{
    static const QStringList list {
        QStringLiteral("биография"),      QStringLiteral("боевик"),     QStringLiteral("вестерн"),
        QStringLiteral("военный"),        QStringLiteral("детектив"),   QStringLiteral("детский"),
        QStringLiteral("документальный"), QStringLiteral("драма"),      QStringLiteral("история"),
        QStringLiteral("кинокомикс"),     QStringLiteral("комедия"),    QStringLiteral("криминал"),
        QStringLiteral("мелодрама"),      QStringLiteral("мистика"),    QStringLiteral("музыка"),
        QStringLiteral("мультфильм"),     QStringLiteral("мюзикл"),     QStringLiteral("приключения"),
        QStringLiteral("семейный"),       QStringLiteral("спорт"),      QStringLiteral("триллер"),
        QStringLiteral("ужасы"),          QStringLiteral("фантастика"), QStringLiteral("фэнтези"),
    };
    return list;
}

QList<bool> tickedGenres(const QString& text)
{
    const QStringList& list = genres();
    QList<bool> ticked(list.size(), false);
    const auto tick = [&](const QString& piece) {
        const int index = int(list.indexOf(piece));
        if (index >= 0)
            ticked[index] = true;
    };
    QString rest = text;
    for (qsizetype comma = rest.indexOf(QLatin1Char(',')); comma >= 0; comma = rest.indexOf(QLatin1Char(','))) {
        tick(rest.left(comma));
        // The piece, the comma and the one character after it (the blank) go.
        rest = rest.mid(comma + 2);
    }
    if (!rest.isEmpty())
        tick(rest);
    return ticked;
}

QString genreText(const QList<bool>& ticked)
{
    QStringList names;
    const QStringList& list = genres();
    for (int i = 0; i < list.size() && i < ticked.size(); ++i) {
        if (ticked[i])
            names << list[i];
    }
    return names.join(QStringLiteral(", "));
}

QDate parseRussianDate(const QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char(' '));
    if (first < 0)
        return QDate();
    const qsizetype second = text.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0)
        return QDate();
    int day = 0;
    int year = 0;
    const int month = int(monthNames().indexOf(text.mid(first + 1, second - first - 1))) + 1;
    if (month == 0 || !readWholeNumber(text.left(first), &day) || !readWholeNumber(text.mid(second + 1), &year))
        return QDate();
    return QDate(year, month, day);
}

FillResult fillFromReply(Dataset* movie, const QJsonObject& reply)
{
    FillResult result;
    const auto fail = [&](const char* member) {
        result.ok = false;
        result.member = QString::fromLatin1(member);
        return result;
    };
    const auto text = [&](const char* member) { return Internet::textOf(reply.value(QLatin1String(member))); };
    const auto store = [&](const QString& field, const QVariant& value) { return movie->setValue(field, value); };
    if (!movie || !isEditing(movie))
        return fail("title");

    const QString title = text("title");
    if (!title.isEmpty() && !store(QStringLiteral("Title"), Internet::cleanWebText(title)))
        return fail("title");
    if (!store(QStringLiteral("OrigTitle"), Internet::cleanWebText(text("origTitle"))))
        return fail("origTitle");

    bool ok = false;
    const qint64 year = Internet::integerOf(reply.value(QLatin1String("year")), &ok);
    if (!ok || (year != 0 && !store(QStringLiteral("Year"), QString::number(year))))
        return fail("year");

    static const struct
    {
        const char* member;
        const char* field;
    } premieres[] = { { "premiereWorld", "WorldPremiere" }, { "premiereRus", "RusPremiere" } };
    for (const auto& p : premieres) {
        const QString date = text(p.member);
        if (date.isEmpty())
            continue;
        const QDate parsed = parseRussianDate(date);
        if (!parsed.isValid() || !store(QLatin1String(p.field), parsed))
            return fail(p.member);
    }

    if (!store(QStringLiteral("Genre"), text("genre")))
        return fail("genre");
    if (!store(QStringLiteral("Country"), text("country")))
        return fail("country");
    if (!store(QStringLiteral("MPAA"), text("MPAA")))
        return fail("MPAA");

    // The KinoPoisk rating of 0 means "none yet" and keeps what the user had; IMDb's empties the field.
    const double rating = Internet::numberOf(reply.value(QLatin1String("rating")), &ok);
    if (!ok || (rating != 0 && !store(QStringLiteral("RatingKinoPoisk"), rating)))
        return fail("rating");
    const double imdb = Internet::numberOf(reply.value(QLatin1String("IMDBRating")), &ok);
    if (!ok || !store(QStringLiteral("RatingIMDB"), imdb != 0 ? QVariant(imdb) : QVariant()))
        return fail("IMDBRating");

    if (!store(QStringLiteral("Tagline"), text("tagline")))
        return fail("tagline");
    if (!store(QStringLiteral("Description"), text("description")))
        return fail("description");
    const qint64 duration = Internet::integerOf(reply.value(QLatin1String("duration")), &ok);
    if (!ok || (duration != 0 && !store(QStringLiteral("Duration"), duration)))
        return fail("duration");

    static const struct
    {
        const char* member;
        const char* field;
    } crew[] = { { "actors", "Starring" },
                 { "director", "Director" },
                 { "producer", "Producer" },
                 { "scenario", "Writer" },
                 { "music", "Music" } };
    for (const auto& c : crew) {
        if (!store(QLatin1String(c.field), text(c.member)))
            return fail(c.member);
    }

    // The Oscars' text goes into an integer field: empty text is no value, other text must be a whole number.
    const QJsonValue oscarsValue = reply.value(QLatin1String("oscars"));
    const QString oscarsText = Internet::textOf(oscarsValue).trimmed();
    QVariant oscars;
    if (!oscarsText.isEmpty()) {
        const qint64 number = oscarsText.toLongLong(&ok);
        if (!ok)
            return fail("oscars");
        oscars = number;
    }
    if (!store(QStringLiteral("Oscars"), oscars))
        return fail("oscars");
    return result;
}

QString resultCaption(const QJsonObject& item)
{
    QString caption = Internet::textOf(item.value(QLatin1String("title")));
    const QString original = Internet::textOf(item.value(QLatin1String("origTitle")));
    if (!original.isEmpty())
        caption += QLatin1Char('/') + original;
    const QJsonValue year = item.value(QLatin1String("year"));
    if (Internet::integerOf(year) != 0)
        caption += QStringLiteral(" (") + Internet::textOf(year) + QLatin1Char(')');
    return Internet::toSystemText(caption);
}

bool resultId(const QJsonObject& item, qint64* id)
{
    const QJsonValue value = item.value(QLatin1String("id"));
    bool ok = false;
    const qint64 number = Internet::integerOf(value, &ok);
    // An id that is missing or empty is no film at all.
    if (!ok || value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        return false;
    *id = number;
    return true;
}

bool isFormEmpty(const Dataset* movie)
{
    if (!movie || (!isEditing(movie) && movie->isEmpty()))
        return true;
    for (const QString& field : textFields()) {
        if (!movie->value(field).toString().isEmpty())
            return false;
    }
    for (const QString& field : numberFields()) {
        const QVariant value = movie->value(field);
        const QString text = value.toString().trimmed();
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!text.isEmpty() && (!ok || number != 0))
            return false;
    }
    for (const char* field : { "WorldPremiere", "RusPremiere" }) {
        if (movie->value(QLatin1String(field)).isValid())
            return false;
    }
    return !movie->value(QStringLiteral("BonusExist")).toBool();
}

bool beginEdit(Dataset* movie, const QVariant& conKey, bool* isNew, QString* error)
{
    const bool fresh = movie->isEmpty();
    if (isNew)
        *isNew = fresh;
    if (!fresh)
        return movie->edit(error);
    if (!movie->append(error))
        return false;
    if (conKey.isValid())
        movie->setValue(QStringLiteral("ConKey"), conKey);
    return true;
}

bool finishEdit(Dataset* movie, bool formEmpty, QString* error)
{
    if (isEditing(movie))
        return formEmpty ? movie->remove(error) : movie->post(error);
    if (formEmpty && !movie->isEmpty())
        return movie->remove(error);
    return true;
}

} // namespace MovieRecord
