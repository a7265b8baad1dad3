#include "GridHTMLExport.h"

namespace {

QString alignmentWord(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString cssStyleText(const QFont& font)
{
    QString style;
    if (font.bold())
        style += QLatin1String("FONT-WEIGHT: bold; ");
    if (font.italic())
        style += QLatin1String("FONT-STYLE: italic; ");
    if (font.underline() && font.strikeOut())
        style += QLatin1String("TEXT-DECORATION: underline line-through; ");
    else if (font.underline())
        style += QLatin1String("TEXT-DECORATION: underline; ");
    else if (font.strikeOut())
        style += QLatin1String("TEXT-DECORATION: line-through; ");
    return style;
}

QString familyName(const QFont& font)
{
    // Qt's substitution table plays the part of the system's font substitutes.
    return QFont::substitute(font.family());
}

QString replacedIgnoringCase(const QString& text, const QString& what, const QString& with)
{
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(what, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += with;
        from = at + what.size();
    }
    out += QStringView(text).mid(from);
    return out;
}
} // namespace

GridHTMLExport::GridHTMLExport()
    : GridExport(QStringLiteral("Exporting to HTML..."))
    , m_header { QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                "<title><#TITLE></title>"),
                 QStringLiteral("<style type=text/css>"), QStringLiteral("#STYLE"), QStringLiteral("</style>"),
                 QStringLiteral("</head><body>") }
    , m_footer { QStringLiteral("</body></html>") }
    , m_docTitle(QStringLiteral("Grid to HTML Export"))
{
}

int GridHTMLExport::htmlFontSize(int pointSize)
{
    const int size = qAbs(pointSize);
    if (size <= 8)
        return 1;
    if (size <= 10)
        return 2;
    if (size <= 12)
        return 3;
    if (size <= 17)
        return 4;
    if (size <= 23)
        return 5;
    if (size <= 35)
        return 6;
    return 7;
}

QString GridHTMLExport::colorText(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return QString::asprintf("%.2X%.2X%.2X", rgb.red(), rgb.green(), rgb.blue());
}

bool GridHTMLExport::writeDocument()
{
    const GridLook& gridLook = look();
    const QFont& font = gridLook.font;
    const QFont& titleFont = gridLook.titleFont;
    const int titlePoints = qRound(pointSizeOf(titleFont));

    QString styleText;
    QString headerRow = QStringLiteral("<tr>");
    const std::vector<const RecordColumn*> visible = visibleColumns();
    for (const RecordColumn* c : visible) {
        const QString align = alignmentWord(c->alignment);
        styleText
            += QStringLiteral(".Column%1 {FONT-FAMILY: %2; FONT-SIZE: %3pt; %4 TEXT-ALIGN: %5; COLOR: #%6; "
                              "BACKGROUND: #%7;}\r\n")
                   .arg(QString::number(c->gridIndex), familyName(font), QString::number(qRound(pointSizeOf(font))),
                        cssStyleText(font), align, colorText(gridLook.textColor), colorText(gridLook.background));
        QString title = escapedMarkup(c->title);
        if (titleFont.bold())
            title = QLatin1String("<b>") + title + QLatin1String("</b>");
        if (titleFont.italic())
            title = QLatin1String("<i>") + title + QLatin1String("</i>");
        if (titleFont.underline())
            title = QLatin1String("<u>") + title + QLatin1String("</u>");
        if (titleFont.strikeOut())
            title = QLatin1String("<s>") + title + QLatin1String("</s>");
        const QString fontTag = QStringLiteral("<font face=\"%1\" color=\"#%2\" size=\"%3\">")
                                    .arg(familyName(titleFont), colorText(gridLook.titleTextColor),
                                         QString::number(htmlFontSize(titlePoints)))
            + title + QLatin1String("</font>");
        headerRow += QStringLiteral("<th bgcolor=\"#%1\" align=\"%2\">").arg(colorText(gridLook.titleBackground), align)
            + fontTag + QLatin1String("</th>");
    }
    headerRow += QLatin1String("</tr>");

    QString head;
    for (const QString& line : m_header)
        head += line + QLatin1String("\r\n");
    // The style rules go in first: a DocTitle that happens to hold "#STYLE" stays a title.
    head = replacedIgnoringCase(head, QStringLiteral("#STYLE"), styleText);
    head = replacedIgnoringCase(head, QStringLiteral("<#TITLE>"), escapedMarkup(m_docTitle));
    if (!appendLine(head))
        return false;
    if (!appendLine(QStringLiteral("<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">")))
        return false;
    if (m_includeColumnHeader && !appendLine(headerRow))
        return false;

    std::vector<QString> cellStarts;
    for (const RecordColumn* c : visible)
        cellStarts.push_back(QStringLiteral("<td class=\"column%1\">").arg(c->gridIndex));
    const Dataset* data = dataset();
    const bool walked = walkRecords([&](int row) {
        QString line = QStringLiteral("<tr>");
        for (size_t i = 0; i < visible.size(); ++i) {
            const RecordColumn* c = visible[i];
            QString text;
            if (c->isExportable && !data->isNull(row, c->field))
                text = data->displayText(row, c->field);
            line += cellStarts[i];
            line += text.isEmpty() ? QStringLiteral("&nbsp;") : escapedMarkup(text);
            line += QLatin1String("</td>");
        }
        line += QLatin1String("</tr>");
        return appendLine(line);
    });
    if (!walked)
        return false;
    if (!appendLine(QStringLiteral("</table>")))
        return false;
    for (const QString& line : m_footer) {
        if (!appendLine(line))
            return false;
    }
    return true;
}

bool GridHTMLExport::saveDocument()
{
    return flushLines();
}
