#include "TmdbMapping.h"

#include <QRegularExpression>

namespace TmdbMapping {

using namespace MovieFields;

// clang-format off
const Rule movieRules[] = {
    { "title",         "title",                                                          text },
    { "origTitle",     "original_title",                                                 text },
    { "year",          "release_date",                                                   yearOfDate },
    { "premiereWorld", "release_date",                                                   russianDate },
    { "premiereRus",   "release_dates.results[iso_3166_1=RU].release_dates[type=1,2,3].release_date",
                                                                                         earliestRussianDate },
    { "genre",         "genres[].name",                                                  names },
    { "country",       "production_countries[].name",                                    names },
    { "MPAA",          "release_dates.results[iso_3166_1=US].release_dates[].certification", mpaa },
    { "rating",        "",                                                               zero },
    { "IMDBRating",    "",                                                               zero },
    { "tagline",       "tagline",                                                        text },
    { "description",   "overview",                                                       text },
    { "duration",      "runtime",                                                        integer },
    { "actors",        "credits.cast[].name",                                            leadingNames },
    { "director",      "credits.crew[job=Director].name",                                names },
    { "producer",      "credits.crew[job=Producer].name",                                names },
    { "scenario",      "credits.crew[department=Writing].name",                          names },
    { "music",         "credits.crew[job=Original Music Composer,Music].name",           names },
    { "oscars",        "",                                                               integerText },
};
// clang-format on
const int movieRuleCount = int(std::size(movieRules));

bool searchList(const QJsonObject& reply, QJsonArray* list)
{
    static const SearchPaths paths { "title/original_title", "original_title", "release_date", yearOfDate };
    return MovieFields::searchList(reply, "results", paths, list);
}

QHash<QString, QString> countryNames(const QJsonArray& reply)
{
    QHash<QString, QString> names;
    for (const QJsonValue& value : reply) {
        const QJsonObject country = value.toObject();
        const QString code = country.value(QLatin1String("iso_3166_1")).toString();
        const QString name = country.value(QLatin1String("native_name")).toString().trimmed();
        if (!code.isEmpty() && !name.isEmpty())
            names.insert(code, name);
    }
    return names;
}

bool movie(const QJsonObject& reply, const QHash<QString, QString>& countries, QJsonObject* movie)
{
    if (integer(find(reply, QStringLiteral("id"))).toInteger() <= 0)
        return false;
    QJsonObject named = reply;
    QJsonArray production;
    for (const QJsonValue& value : reply.value(QLatin1String("production_countries")).toArray()) {
        QJsonObject country = value.toObject();
        const QString russian = countries.value(country.value(QLatin1String("iso_3166_1")).toString());
        if (!russian.isEmpty())
            country.insert(QStringLiteral("name"), russian);
        production.append(country);
    }
    named.insert(QStringLiteral("production_countries"), production);
    *movie = apply(movieRules, movieRuleCount, named);
    return true;
}

bool posterList(const QJsonObject& reply, QJsonArray* list)
{
    if (!reply.value(QLatin1String("posters")).isArray())
        return false;
    // The path goes into an address on TMDb's picture host; anything but a plain file name could
    // lead the address elsewhere.
    static const QRegularExpression plainPicture(QStringLiteral("^/[A-Za-z0-9_-]+\\.(jpg|jpeg|png)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QJsonArray items;
    for (const QJsonValue& value : reply.value(QLatin1String("posters")).toArray()) {
        const QJsonObject image = value.toObject();
        const QString file = image.value(QLatin1String("file_path")).toString();
        if (!plainPicture.match(file).hasMatch())
            continue;
        const QString base = QLatin1String(imageBase);
        items.append(posterItem(int(integer(find(image, QStringLiteral("width"))).toInteger()),
                                int(integer(find(image, QStringLiteral("height"))).toInteger()),
                                base + QLatin1String(previewSize) + file, base + QLatin1String(posterSize) + file));
    }
    *list = items;
    return true;
}

} // namespace TmdbMapping
