#pragma once
// How replies of the kinopoisk.dev API (v1.4) become the gateway's replies. The movie object's members
// come from the rule table movieRules, which the README repeats. Each function returns false when the
// reply is not the kind it should be (the gateway's "cannot be read").

#include "MovieFields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace KinopoiskDevMapping {

/// Image hosts whose https addresses the gateway passes on by default.
QStringList defaultImageHosts();

/// The rules read an object {"movie": reply of /v1.4/movie/{id}, "awards": reply of /v1.4/movie/awards}.
extern const MovieFields::Rule movieRules[];
extern const int movieRuleCount;

/// /v1.4/movie/search → the search list: docs[] with a positive id.
bool searchList(const QJsonObject& reply, QJsonArray* list);
/// /v1.4/movie/{id} (and the Oscars found by /v1.4/movie/awards, an empty object when that failed) →
/// the movie object.
bool movie(const QJsonObject& movieReply, const QJsonObject& awardsReply, QJsonObject* movie);
/// /v1.4/image → the poster list; images whose addresses are not https on one of the hosts are left
/// out, and an image without a preview uses its full picture as preview.
bool posterList(const QJsonObject& reply, const QStringList& hosts, QJsonArray* list);

} // namespace KinopoiskDevMapping
