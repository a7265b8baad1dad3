#pragma once
// The rules of a movie record ("Кино") that the movie information editor works by: how a film fetched
// from the gateway goes into the record member by member, the Russian premiere dates of the movie
// site, the genre list and its text, the caption of a search result, when the editor's form counts
// as empty, and the hand-over of a record to the editor and back (a new record appended for the
// content item, the record posted afterwards, or deleted when it was left empty).
//
// The record is the current row of the data module's movie table, in edit or insert state while
// the editor is up; nothing here opens a window.

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Dataset;

namespace MovieRecord {

/// The genre list of the editor, in list order (sorted), 24 entries.
const QStringList& genres();
/// TickGenresFromText: which entries of genres() a genre text ticks. The text is cut at each ","
/// with the one character after it (the blank); a piece ticks the entry it equals exactly.
QList<bool> tickedGenres(const QString& text);
/// RebuildGenreText: the ticked entries in list order joined by ", "; "" without ticks.
QString genreText(const QList<bool>& ticked);

/// ParseRussianDate: day, blank, the month's Russian genitive name ("января" ... "декабря",
/// exactly), blank, year. An invalid date for anything else, an impossible date included.
QDate parseRussianDate(const QString& text);

struct FillResult
{
    bool ok = true;
    QString member; ///< the reply member that could not be stored
};
/// FillMovieFromReply: writes the "kpGetMovie" movie object into the record being edited, member by
/// member in a fixed order; the first member that cannot be stored ends the fill, and what was
/// written before it stays. Numbers in text are read with "." as the decimal separator whatever the
/// locale. A KinoPoisk rating of 0 keeps the record's value; an IMDb rating of 0 empties it.
/// Technical fields, bonus, signature and audio tracks are never touched.
FillResult fillFromReply(Dataset* movie, const QJsonObject& reply);

/// The caption of a search result in the results menu: title, "/" and the original title when
/// there is one, " (" year ")" when the year is not 0; passed through cp1251 like all text the
/// program takes as its own.
QString resultCaption(const QJsonObject& item);
/// A search result's id read as an integer; false when it is not one.
bool resultId(const QJsonObject& item, qint64* id);

/// IsMovieFormEmpty over the fields the editor shows: no text in any text, list or date box, no
/// number other than 0, bonus unticked. The number of audio tracks and the Oscars play no part.
bool isFormEmpty(const Dataset* movie);

/// The hand-over to the editor: the content item's record put in edit state, or, when it has none,
/// a new one appended (with conKey when valid, else from the movie table's link to the contents).
bool beginEdit(Dataset* movie, const QVariant& conKey, bool* isNew, QString* error = nullptr);
/// The hand-over back: a record left empty is deleted (a new one never stored); any other unsaved
/// change is posted.
bool finishEdit(Dataset* movie, bool formEmpty, QString* error = nullptr);

} // namespace MovieRecord
