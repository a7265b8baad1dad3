#pragma once
// The pieces every source's mapping is built from: a member rule table read by a small path language,
// the readers that turn what a path finds into a reply member, the Russian date form of the premieres,
// and the search and poster items of the protocol.
//
// A path names where a value lies in a source's reply:
//   "a.b"                 member b of object a
//   "list[].name"         member name of every element of array list
//   "list[job=X,Y].name"  the same for the elements whose member job is X or Y (numbers compare as text)
//   "a.name/enName"       member name of a, or member enName where name is missing or empty
// A rule's path is also what the README's mapping table shows.

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace MovieFields {

/// Turns the values a path found into a reply member.
using Reader = QJsonValue (*)(const QJsonArray& values);

struct Rule
{
    const char* member; ///< the member of the movie object
    const char* path; ///< where the source keeps it; empty when the source has nothing for it
    Reader read;
};

/// Every value the path finds in the object, in document order; missing and null values are left out.
QJsonArray find(const QJsonObject& object, const QString& path);

/// Builds the movie object: each rule's member from the values its path finds.
QJsonObject apply(const Rule* rules, int count, const QJsonObject& object);

// Readers.
QJsonValue text(const QJsonArray& values); ///< the first non-empty text, trimmed
QJsonValue names(const QJsonArray& values); ///< the distinct texts joined by ", "
QJsonValue leadingNames(const QJsonArray& values); ///< names() of the first maxCastNames
QJsonValue integer(const QJsonArray& values); ///< the first value as a whole number, 0 without one
QJsonValue integerText(const QJsonArray& values); ///< integer() written as text
QJsonValue number(const QJsonArray& values); ///< the first value as a number, 0 without one
QJsonValue yearOfDate(const QJsonArray& values); ///< the year of the first ISO date
QJsonValue russianDate(const QJsonArray& values); ///< the first ISO date in the Russian form
QJsonValue earliestRussianDate(const QJsonArray& values); ///< the earliest ISO date in the Russian form
QJsonValue mpaa(const QJsonArray& values); ///< the first rating written as MPAA writes it: "PG-13"
QJsonValue zero(const QJsonArray& values); ///< 0, for what a source does not know

/// How many cast names a movie object carries: the leading roles, as a film's card lists them.
inline constexpr int maxCastNames = 15;

/// "7 ноября 2012": the day, the month's name in the genitive, the year; empty for an invalid date.
QString russianDate(const QDate& date);
/// The date at the start of an ISO 8601 text ("2012-11-07" or "2012-11-07T00:00:00.000Z"); the day
/// as written, whatever the time zone, since a premiere is a calendar day.
QDate isoDate(const QString& text);

/// A search result item of the protocol.
QJsonObject searchItem(qint64 id, const QString& title, const QString& origTitle, int year);

/// Where a source keeps the members of one search result.
struct SearchPaths
{
    const char* title;
    const char* origTitle;
    const char* year;
    Reader readYear;
};
/// The search list from the array member results of a source's reply: one item per result with a
/// positive id, its original title left empty where it only repeats the title. False when the reply
/// has no such array.
bool searchList(const QJsonObject& reply, const char* results, const SearchPaths& paths, QJsonArray* list);
/// A poster item of the protocol. The sources tell no file sizes, so size is "0".
QJsonObject posterItem(int width, int height, const QString& previewUrl, const QString& url);

/// True for an https address on one of the hosts (exact names, compared without case), with no user
/// name or port of its own: the only addresses the gateway hands to the client for pictures.
bool isImageAddress(const QString& address, const QStringList& hosts);

} // namespace MovieFields
