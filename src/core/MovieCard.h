#pragma once
// The movie card's rules, kept apart from its window: where the poster goes and how big, its fading
// reflection, the strip of Oscar statuettes, the texts of the labels, and the card as text for
// export (HTML or forum BBCode). Everything works on the current row of the movie table.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class Dataset;

namespace MovieCard {

/// The card's size, the poster box and the strip's right edge, in card pixels.
constexpr int Width = 939;
constexpr int Height = 587;
constexpr int PosterBoxLeft = 40;
constexpr int PosterBoxTop = 39;
constexpr int PosterBoxWidth = 150;
constexpr int PosterBoxHeight = 220;
constexpr int OscarWidth = 47;
constexpr int OscarHeight = 122;
constexpr int OscarStep = 15;
constexpr int OscarTop = 60;
constexpr int ReflectionOpacity = 200;

struct PosterLayout
{
    QSize size; ///< the poster scaled to fit the box, enlarged when smaller
    QPoint position; ///< its top-left corner on the card, centred in the box
    int reflectionRows = 0; ///< a third of its height
    /// Where the reflection starts: 3 pixels below the poster's bottom edge.
    int reflectionTop() const { return position.y() + size.height() + 3; }
};
PosterLayout posterLayout(const QSize& source);

/// The poster's lower rows turned upside down, starting at about the given opacity under the poster
/// and fading linearly to nothing; transparent poster pixels stay out, half-transparent ones fade
/// sooner. The result is rows high and as wide as the poster (ARGB, not premultiplied).
QImage makeReflection(const QImage& poster, int rows, int startOpacity = ReflectionOpacity);

struct OscarStrip
{
    int x = 0; ///< left edge on the card; the right edge is always at 882
    int width = 1;
    QList<int> statuettes; ///< x of each statuette within the strip, in drawing order
};
/// None when n is 0 or less (a 1x1 transparent strip).
OscarStrip oscarStrip(int n);
/// The statuettes drawn into a strip picture.
QImage oscarStripImage(int n, const QImage& oscar);

/// The text a card label shows for a field: "" for a null value, dates in the Russian short form,
/// numbers with the decimal separator of the locale; an empty text becomes "-" unless placeholder
/// is false.
QString labelText(const QVariant& value, bool placeholder = true);
/// A rating as the card shows it: the first "," becomes ".", one digit gets ".0" (8 → 8.0).
QString ratingText(const QString& shown);

/// The card of the current movie record as text; false with a reason when a value cannot be
/// converted (a year that is not a whole number). Text is escaped in HTML, kept as it is in
/// BBCode; the HTML page declares UTF-8.
bool buildCardText(const Dataset& movie, bool bbcode, QString* text, QString* error = nullptr);

} // namespace MovieCard
