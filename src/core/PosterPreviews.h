#pragma once
// The poster window's rules as pure functions: what a preview file is called, the order previews
// stand in, and the percentages the search bar shows while previews arrive.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace PosterPreviews {

/// Number, ". ", width, "x", height, " ", size and " Kb.jpg" ("3. 600x885 124 Kb.jpg"); the
/// members are read as text. A "/" or "\" in a member becomes "_", so the name stays a plain file name.
QString previewFileName(int number, const QJsonObject& item);
/// The number before the first "." of a preview's file name; 0 when there is none.
int previewNumber(const QString& fileName);
/// ComparePreviews: a's number minus b's number, so that 10 stands after 9 rather than after 1.
int comparePreviews(const QString& a, const QString& b);
/// A preview's caption: its file name without ".jpg".
QString previewCaption(const QString& fileName);

/// The bar's percentages after each of count previews, starting from start percent: the remainder
/// split in equal fractional steps, each position rounded to the nearest whole percent with an
/// exact half going to the even neighbour. The last is 100.
QList<int> progressSteps(int start, int count);

} // namespace PosterPreviews
