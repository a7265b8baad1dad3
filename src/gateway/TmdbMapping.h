#pragma once
// How replies of the TMDb API (v3, language ru-RU) become the gateway's replies. The movie object's
// members come from the rule table movieRules, which the README repeats. TMDb keeps neither KinoPoisk
// nor IMDb ratings nor awards: those members stay 0. Each function returns false when the reply is not
// the kind it should be (the gateway's "cannot be read").

#include "MovieFields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace TmdbMapping {

/// Where TMDb's pictures are served; poster addresses are built on it from each image's file path.
inline constexpr char imageBase[] = "https://image.tmdb.org/t/p/";
/// The picture sizes handed out: a small one for the previews, the original for the poster itself.
inline constexpr char previewSize[] = "w185";
inline constexpr char posterSize[] = "original";

/// The rules read the reply of /3/movie/{id}?append_to_response=credits,release_dates.
extern const MovieFields::Rule movieRules[];
extern const int movieRuleCount;

/// /3/search/movie → the search list: results[] with a positive id.
bool searchList(const QJsonObject& reply, QJsonArray* list);
/// /3/configuration/countries?language=ru-RU → country code to its Russian name.
QHash<QString, QString> countryNames(const QJsonArray& reply);
/// /3/movie/{id} with credits and release dates → the movie object; production countries are named in
/// Russian where countries holds their names.
bool movie(const QJsonObject& reply, const QHash<QString, QString>& countries, QJsonObject* movie);
/// /3/movie/{id}/images → the poster list; a file path that is not a plain picture name is left out.
bool posterList(const QJsonObject& reply, QJsonArray* list);

} // namespace TmdbMapping
