#include "KinopoiskDevMapping.h"

namespace KinopoiskDevMapping {

using namespace MovieFields;

// clang-format off
const Rule movieRules[] = {
    { "title",         "movie.name/alternativeName/enName",                   text },
    { "origTitle",     "movie.alternativeName/enName",                        text },
    { "year",          "movie.year",                                          integer },
    { "premiereWorld", "movie.premiere.world",                                russianDate },
    { "premiereRus",   "movie.premiere.russia",                               russianDate },
    { "genre",         "movie.genres[].name",                                 names },
    { "country",       "movie.countries[].name",                              names },
    { "MPAA",          "movie.ratingMpaa",                                    mpaa },
    { "rating",        "movie.rating.kp",                                     number },
    { "IMDBRating",    "movie.rating.imdb",                                   number },
    { "tagline",       "movie.slogan",                                        text },
    { "description",   "movie.description",                                   text },
    { "duration",      "movie.movieLength",                                   integer },
    { "actors",        "movie.persons[enProfession=actor].name/enName",       leadingNames },
    { "director",      "movie.persons[enProfession=director].name/enName",    names },
    { "producer",      "movie.persons[enProfession=producer].name/enName",    names },
    { "scenario",      "movie.persons[enProfession=writer].name/enName",      names },
    { "music",         "movie.persons[enProfession=composer].name/enName",    names },
    { "oscars",        "awards.total",                                        integerText },
};
// clang-format on
const int movieRuleCount = int(std::size(movieRules));

QStringList defaultImageHosts()
{
    return { QStringLiteral("avatars.mds.yandex.net"), QStringLiteral("image.openmoviedb.com"),
             QStringLiteral("imagetmdb.com"), QStringLiteral("st.kp.yandex.net") };
}

bool searchList(const QJsonObject& reply, QJsonArray* list)
{
    static const SearchPaths paths { "name/alternativeName/enName", "alternativeName/enName", "year", integer };
    return MovieFields::searchList(reply, "docs", paths, list);
}

bool movie(const QJsonObject& movieReply, const QJsonObject& awardsReply, QJsonObject* movie)
{
    if (integer(find(movieReply, QStringLiteral("id"))).toInteger() <= 0)
        return false;
    const QJsonObject both { { QStringLiteral("movie"), movieReply }, { QStringLiteral("awards"), awardsReply } };
    *movie = apply(movieRules, movieRuleCount, both);
    return true;
}

bool posterList(const QJsonObject& reply, const QStringList& hosts, QJsonArray* list)
{
    if (!reply.value(QLatin1String("docs")).isArray())
        return false;
    QJsonArray items;
    for (const QJsonValue& value : reply.value(QLatin1String("docs")).toArray()) {
        const QJsonObject image = value.toObject();
        const QString url = image.value(QLatin1String("url")).toString();
        QString preview = image.value(QLatin1String("previewUrl")).toString();
        if (preview.isEmpty())
            preview = url;
        if (!isImageAddress(url, hosts) || !isImageAddress(preview, hosts))
            continue;
        items.append(posterItem(int(integer(find(image, QStringLiteral("width"))).toInteger()),
                                int(integer(find(image, QStringLiteral("height"))).toInteger()), preview, url));
    }
    *list = items;
    return true;
}

} // namespace KinopoiskDevMapping
