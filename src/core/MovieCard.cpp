#include "MovieCard.h"

#include "Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QVariant>

#include <cmath>

namespace MovieCard {

PosterLayout posterLayout(const QSize& source)
{
    PosterLayout layout;
    if (source.width() <= 0 || source.height() <= 0)
        return layout;
    const double scale = std::min(double(PosterBoxWidth) / source.width(), double(PosterBoxHeight) / source.height());
    layout.size = QSize(int(std::lround(source.width() * scale)), int(std::lround(source.height() * scale)));
    layout.position = QPoint(PosterBoxLeft + (PosterBoxWidth - layout.size.width()) / 2,
                             PosterBoxTop + (PosterBoxHeight - layout.size.height()) / 2);
    layout.reflectionRows = layout.size.height() / 3;
    return layout;
}

QImage makeReflection(const QImage& poster, int rows, int startOpacity)
{
    const QImage source = poster.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    rows = qBound(0, rows, h);
    QImage reflection(w, qMax(1, rows), QImage::Format_ARGB32);
    reflection.fill(Qt::transparent);
    if (rows == 0)
        return reflection;
    for (int y = h - 1; y >= h - rows; --y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(reflection.scanLine(h - 1 - y));
        for (int x = 0; x < w; ++x) {
            const int alpha = qAlpha(in[x]);
            if (alpha == 0)
                continue;
            // Integer division truncates toward zero, as the card's arithmetic has it.
            const int a = ((y - (h - rows)) * startOpacity) / rows - (255 - alpha);
            if (a > 0)
                out[x] = qRgba(qRed(in[x]), qGreen(in[x]), qBlue(in[x]), a);
        }
    }
    return reflection;
}

OscarStrip oscarStrip(int n)
{
    OscarStrip strip;
    if (n <= 0)
        return strip;
    strip.x = 850 - OscarStep * n;
    strip.width = (n - 1) * OscarStep + OscarWidth;
    for (int x = (n - 1) * OscarStep; x >= 0; x -= OscarStep)
        strip.statuettes << x;
    return strip;
}

QImage oscarStripImage(int n, const QImage& oscar)
{
    const OscarStrip strip = oscarStrip(n);
    QImage image(strip.width, n > 0 ? OscarHeight : 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (n <= 0)
        return image;
    QPainter painter(&image);
    for (int x : strip.statuettes)
        painter.drawImage(x, 0, oscar);
    return image;
}

QString labelText(const QVariant& value, bool placeholder)
{
    QString text;
    if (value.isValid() && !value.isNull()) {
        const QLocale locale;
        // Dates in the short form of the program's language, whatever the system's: 11.02.1980.
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        switch (value.typeId()) {
        case QMetaType::QDate:
            text = russian.toString(value.toDate(), QLocale::ShortFormat);
            break;
        case QMetaType::QDateTime:
            text = russian.toString(value.toDateTime(), QLocale::ShortFormat);
            break;
        case QMetaType::Double:
            text = locale.toString(value.toDouble(), 'g', 15);
            break;
        default:
            text = value.toString();
            break;
        }
    }
    if (text.isEmpty() && placeholder)
        text = QStringLiteral("-");
    return text;
}

QString ratingText(const QString& shown)
{
    QString text = shown;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    if (text.size() == 1 && text != QLatin1String("-"))
        text += QStringLiteral(".0");
    return text;
}

namespace {

    struct Dialect
    {
        QString br, b, endB, h, endH, head, tail;
    };

    Dialect dialect(bool bbcode, const QString& title)
    {
        if (bbcode)
            return { QStringLiteral("\r\n"),
                     QStringLiteral("[b]"),
                     QStringLiteral("[/b]"),
                     QStringLiteral("[size=20][b]"),
                     QStringLiteral("[/b][/size]"),
                     QString(),
                     QString() };
        // The page says which encoding it is in: it is written as UTF-8.
        return { QStringLiteral("<br />"),
                 QStringLiteral("<b>"),
                 QStringLiteral("</b>"),
                 QStringLiteral("<span style=\"font-size: 20px; line-height: normal; font-weight: bold\">"),
                 QStringLiteral("</span>"),
                 QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
                                "<title>Карточка фильма ")
                     + title + QStringLiteral("</title></head><body>"),
                 QStringLiteral("</body></html>") };
    }

} // namespace

bool buildCardText(const Dataset& movie, bool bbcode, QString* text, QString* error)
{
    // A field counts when it is not null; an empty text counts.
    const auto present = [&movie](const QString& name) {
        const QVariant v = movie.value(name);
        return v.isValid() && !v.isNull();
    };
    // Text goes in as it is in BBCode; in HTML it is escaped, so a title cannot become markup.
    const auto field = [&movie, bbcode](const QString& name) {
        const QString value = movie.value(name).toString();
        return bbcode ? value : value.toHtmlEscaped();
    };
    const auto integer
        = [&movie](const QString& name, bool* ok) { return movie.value(name).toString().trimmed().toLongLong(ok); };
    const QLocale locale;
    const auto real
        = [&movie, &locale](const QString& name) { return locale.toString(movie.value(name).toDouble(), 'g', 15); };
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    const Dialect d = dialect(bbcode, field("Title"));
    QString out = d.head;
    const auto labelled = [&out, &d](const QString& label, const QString& value, int breaks) {
        out += d.b + label + d.endB + value;
        for (int i = 0; i < breaks; ++i)
            out += d.br;
    };

    out += d.h + field("Title");
    if (present("OrigTitle"))
        out += QLatin1Char('/') + field("OrigTitle");
    out += d.endH + d.br + d.br;
    if (present("Tagline"))
        labelled(QStringLiteral("Слоган: "), field("Tagline"), 2);
    if (present("Year")) {
        bool ok = false;
        const QString year = QString::number(integer(QStringLiteral("Year"), &ok));
        if (!ok)
            return fail(
                QStringLiteral("год выпуска «%1» не число").arg(movie.value(QStringLiteral("Year")).toString()));
        labelled(QStringLiteral("Год выпуска: "), year, 1);
    }
    if (present("Country"))
        labelled(QStringLiteral("Страна: "), field("Country"), 1);
    if (present("Genre"))
        labelled(QStringLiteral("Жанр: "), field("Genre"), 1);
    if (present("Duration")) {
        bool ok = false;
        const QString minutes = QString::number(integer(QStringLiteral("Duration"), &ok));
        if (!ok)
            return fail(QStringLiteral("продолжительность не число"));
        labelled(QStringLiteral("Продолжительность: "), minutes + QStringLiteral(" мин"), 1);
    }
    const int streams = present("AudioStreams") ? qBound(0, movie.value(QStringLiteral("AudioStreams")).toInt(), 5) : 0;
    const auto track
        = [](const char* part, int n) { return QStringLiteral("Audio%1%2").arg(n).arg(QLatin1String(part)); };
    const auto chop = [](QString& line, const QString& tail) {
        if (line.endsWith(tail))
            line.chop(tail.size());
    };
    if (streams > 0) {
        QString line;
        for (int n = 1; n <= streams; ++n) {
            if (present(track("Translation", n)))
                line += field(track("Translation", n)) + QStringLiteral(", ");
        }
        chop(line, QStringLiteral(", "));
        labelled(QStringLiteral("Перевод: "), line, 1);
    }
    out += d.br;
    if (present("Director"))
        labelled(QStringLiteral("Режиссёр: "), field("Director"), 1);
    if (present("Producer"))
        labelled(QStringLiteral("Продюсер: "), field("Producer"), 1);
    if (present("Writer"))
        labelled(QStringLiteral("Сценарий: "), field("Writer"), 1);
    if (present("Music"))
        labelled(QStringLiteral("Композитор: "), field("Music"), 1);
    out += d.br;
    if (present("Starring"))
        labelled(QStringLiteral("В ролях: "), field("Starring"), 2);
    if (present("Description"))
        labelled(QStringLiteral("Описание: "), field("Description"), 2);
    if (present("MPAA"))
        labelled(QStringLiteral("Возрастной рейтинг MPAA: "), field("MPAA"), 2);
    if (present("RatingIMDB"))
        labelled(QStringLiteral("IMDb.com: "), real("RatingIMDB"), 1);
    if (present("RatingKinoPoisk"))
        labelled(QStringLiteral("KinoPoisk.ru: "), real("RatingKinoPoisk"), 1);
    out += d.br;
    if (present("Quality"))
        labelled(QStringLiteral("Качество: "), field("Quality"), 1);
    if (present("Format"))
        labelled(QStringLiteral("Формат: "), field("Format"), 1);
    if (present("VideoCodec"))
        labelled(QStringLiteral("Видео кодек: "), field("VideoCodec"), 1);
    if (streams > 0) {
        // A codec whose text already stands in the line is left out (a plain substring test).
        QString line;
        for (int n = 1; n <= streams; ++n) {
            if (!present(track("Codec", n)))
                continue;
            const QString codec = field(track("Codec", n));
            if (!line.contains(codec))
                line += codec + QStringLiteral(", ");
        }
        chop(line, QStringLiteral(", "));
        labelled(QStringLiteral("Аудио кодек: "), line, 1);
    }
    const bool bitrate = present("VideoBitrate");
    if (present("VideoCodec") || bitrate || present("Resolution")) {
        QString line;
        if (present("VideoCodec"))
            line += field("VideoCodec") + QStringLiteral(", ");
        if (present("Resolution"))
            line += field("Resolution") + QStringLiteral(", ");
        if (bitrate) {
            bool ok = false;
            const qlonglong kbps = integer(QStringLiteral("VideoBitrate"), &ok);
            if (!ok)
                return fail(QStringLiteral("битрейт видео не число"));
            if (kbps != 0)
                line += QString::number(kbps) + QStringLiteral("kbps");
        }
        chop(line, QStringLiteral(", "));
        out += d.b + QStringLiteral("Видео: ") + d.endB + line;
    }
    out += d.br;
    if (streams > 0) {
        QString line;
        for (int n = 1; n <= streams; ++n) {
            for (const char* part : { "Language", "Translation", "Codec" }) {
                if (present(track(part, n)))
                    line += field(track(part, n)) + QStringLiteral(", ");
            }
            if (present(track("Bitrate", n))) {
                bool ok = false;
                const qlonglong kbps = integer(track("Bitrate", n), &ok);
                if (!ok)
                    return fail(QStringLiteral("битрейт звука не число"));
                if (kbps != 0)
                    line += QString::number(kbps) + QStringLiteral("kbps");
            }
            chop(line, QStringLiteral(", "));
            line += QStringLiteral("; ");
        }
        chop(line, QStringLiteral("; "));
        out += d.b + QStringLiteral("Аудио: ") + d.endB + line;
    }
    if (present("Subtitles"))
        out += d.br + d.b + QStringLiteral("Субтитры: ") + d.endB + field("Subtitles");
    out += d.tail;
    *text = out;
    return true;
}

} // namespace MovieCard
