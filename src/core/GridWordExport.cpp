#include "GridWordExport.h"

#include "Clock.h"
#include "ZipWriter.h"

#include <QTemporaryFile>

namespace {
constexpr int FlushSize = 256 * 1024;
// A4 in twentieths of a point, and the page margins a Russian word processor starts with.
constexpr int PageShort = 11906;
constexpr int PageLong = 16838;
constexpr int MarginTop = 1134;
constexpr int MarginBottom = 1134;
constexpr int MarginLeft = 1701;
constexpr int MarginRight = 850;
const char* const TitleShade = "D9D9D9";

const QByteArray XmlDeclaration
    = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
const QByteArray WordNamespace = QByteArrayLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

QByteArray contentTypesXml()
{
    return XmlDeclaration
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
          "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
          "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
          "vnd.openxmlformats-package.core-properties+xml\"/>"
          "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
          "</Types>";
}

QByteArray packageRelsXml()
{
    return XmlDeclaration
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
          "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "extended-properties\" Target=\"docProps/app.xml\"/>"
          "</Relationships>";
}

QByteArray documentRelsXml()
{
    return XmlDeclaration
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "styles\" Target=\"styles.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "settings\" Target=\"settings.xml\"/>"
          "</Relationships>";
}

QByteArray settingsXml()
{
    // Compatibility mode 15 keeps Word from opening the file in its compatibility mode.
    return XmlDeclaration + "<w:settings xmlns:w=\"" + WordNamespace
        + "\"><w:defaultTabStop w:val=\"708\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
          "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\""
          " w:val=\"15\"/></w:compat></w:settings>";
}

QByteArray corePropertiesXml(const QDateTime& now)
{
    const QByteArray stamp = now.toUTC().toString(Qt::ISODate).toUtf8();
    return XmlDeclaration
        + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
          " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Diskarium</dc:creator>"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">"
        + stamp + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + stamp
        + "</dcterms:modified></cp:coreProperties>";
}

QByteArray appPropertiesXml()
{
    return XmlDeclaration
        + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
          "<Application>Diskarium</Application></Properties>";
}

QByteArray borderXml(const char* element)
{
    return QByteArray("<w:") + element + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
}

QByteArray tableBordersXml()
{
    QByteArray out = "<w:tblBorders>";
    for (const char* side : { "top", "left", "bottom", "right", "insideH", "insideV" })
        out += borderXml(side);
    return out + "</w:tblBorders>";
}

QByteArray justification(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return QByteArrayLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    if (alignment & Qt::AlignRight)
        return QByteArrayLiteral("<w:pPr><w:jc w:val=\"right\"/></w:pPr>");
    return QByteArray();
}

// Runs of one paragraph: line breaks and tabs of the text become Word's own break and tab.
QByteArray runsXml(const QString& text, const QByteArray& runProperties)
{
    QByteArray out;
    QString piece;
    const auto flush = [&] {
        if (!piece.isEmpty())
            out += "<w:t xml:space=\"preserve\">" + GridExport::escapedMarkup(piece).toUtf8() + "</w:t>";
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                continue;
            flush();
            out += "<w:br/>";
        } else if (c == QLatin1Char('\n')) {
            flush();
            out += "<w:br/>";
        } else if (c == QLatin1Char('\t')) {
            flush();
            out += "<w:tab/>";
        } else {
            piece += c;
        }
    }
    flush();
    if (out.isEmpty())
        return out;
    return "<w:r>" + runProperties + out + "</w:r>";
}
} // namespace

GridWordExport::GridWordExport()
    : GridExport(QStringLiteral("Exporting to MS Word..."))
{
}

GridWordExport::~GridWordExport()
{
    closeDocument();
}

QByteArray GridWordExport::stylesXml() const
{
    const QByteArray family = escapedMarkup(look().font.family()).toUtf8();
    const QByteArray halfPoints = QByteArray::number(qMax(2, qRound(pointSizeOf(look().font) * 2)));
    const QByteArray fonts = "<w:rFonts w:ascii=\"" + family + "\" w:hAnsi=\"" + family + "\" w:eastAsia=\"" + family
        + "\" w:cs=\"" + family + "\"/>";
    return XmlDeclaration + "<w:styles xmlns:w=\"" + WordNamespace + "\">" + "<w:docDefaults><w:rPrDefault><w:rPr>"
        + fonts + "<w:sz w:val=\"" + halfPoints + "\"/><w:szCs w:val=\"" + halfPoints
        + "\"/><w:lang w:val=\"ru-RU\" w:eastAsia=\"en-US\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
          "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
          "</w:pPrDefault></w:docDefaults>"
          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
          "<w:qFormat/></w:style>"
          "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
          "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" "
          "w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
          "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
          "</w:style>"
          "<w:style w:type=\"table\" w:styleId=\"DiskariumGrid\"><w:name w:val=\"Diskarium Grid\"/>"
          "<w:basedOn w:val=\"TableNormal\"/><w:uiPriority w:val=\"59\"/><w:tblPr>"
        + tableBordersXml()
        + "</w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/><w:bCs/></w:rPr><w:tcPr>"
          "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\""
        + TitleShade + "\"/></w:tcPr></w:tblStylePr></w:style></w:styles>";
}

QByteArray GridWordExport::cellXml(const QString& text, Qt::Alignment alignment, bool title, int width) const
{
    // The title row carries its shading and boldness itself as well, for readers that apply only
    // part of a table style.
    QByteArray out = "<w:tc>";
    if (title) {
        out += "<w:tcPr><w:tcW w:w=\"" + QByteArray::number(width)
            + "\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + TitleShade + "\"/></w:tcPr>";
    }
    out += "<w:p>" + justification(alignment) + runsXml(text, title ? "<w:rPr><w:b/><w:bCs/></w:rPr>" : "")
        + "</w:p></w:tc>";
    return out;
}

bool GridWordExport::writePart(const QString& name, const QByteArray& xml)
{
    if (m_zip->addFile(name, xml))
        return true;
    handleExportError(Status::DocumentError,
                      QStringLiteral("Не удалось собрать документ: %1").arg(m_zip->errorString()));
    return false;
}

bool GridWordExport::flushTable(bool force)
{
    if (!force && m_pending.size() < FlushSize)
        return true;
    const bool ok = m_zip->write(m_pending);
    m_pending.clear();
    if (!ok)
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось собрать документ: %1").arg(m_zip->errorString()));
    return ok;
}

bool GridWordExport::writeDocument()
{
    closeDocument();
    const QDateTime now = Clock::instance().now();
    m_package = std::make_unique<QTemporaryFile>();
    if (!m_package->open()) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось создать временный файл: %1").arg(m_package->errorString()));
        return false;
    }
    m_zip = std::make_unique<ZipWriter>(m_package.get());
    m_zip->setTimestamp(now);
    if (!m_zip->open()) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось собрать документ: %1").arg(m_zip->errorString()));
        return false;
    }
    if (!writePart(QStringLiteral("[Content_Types].xml"), contentTypesXml())
        || !writePart(QStringLiteral("_rels/.rels"), packageRelsXml())
        || !writePart(QStringLiteral("word/_rels/document.xml.rels"), documentRelsXml())
        || !writePart(QStringLiteral("word/settings.xml"), settingsXml())
        || !writePart(QStringLiteral("word/styles.xml"), stylesXml())
        || !writePart(QStringLiteral("docProps/core.xml"), corePropertiesXml(now))
        || !writePart(QStringLiteral("docProps/app.xml"), appPropertiesXml()))
        return false;
    if (!m_zip->beginFile(QStringLiteral("word/document.xml"))) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось собрать документ: %1").arg(m_zip->errorString()));
        return false;
    }

    const bool landscape = m_orientation == Orientation::Landscape;
    const int pageWidth = landscape ? PageLong : PageShort;
    const int pageHeight = landscape ? PageShort : PageLong;
    const int left = landscape ? MarginTop : MarginLeft;
    const int right = landscape ? MarginBottom : MarginRight;
    const int top = landscape ? MarginRight : MarginTop;
    const int bottom = landscape ? MarginRight : MarginBottom;
    const int textWidth = pageWidth - left - right;

    m_pending = XmlDeclaration + "<w:document xmlns:w=\"" + WordNamespace
        + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";

    const std::vector<const RecordColumn*> visible = visibleColumns();
    bool result = true;
    // A table needs at least one column; a list without visible columns gives only the date line.
    if (!visible.empty()) {
        int weights = 0;
        for (const RecordColumn* c : visible)
            weights += qMax(1, c->width);
        std::vector<int> widths;
        QByteArray grid = "<w:tblGrid>";
        for (const RecordColumn* c : visible) {
            widths.push_back(textWidth * qMax(1, c->width) / weights);
            grid += "<w:gridCol w:w=\"" + QByteArray::number(widths.back()) + "\"/>";
        }
        grid += "</w:tblGrid>";
        m_pending += "<w:tbl><w:tblPr><w:tblStyle w:val=\"DiskariumGrid\"/><w:tblW w:w=\""
            + QByteArray::number(textWidth) + "\" w:type=\"dxa\"/>" + tableBordersXml()
            + "<w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"0620\" w:firstRow=\"1\" w:lastRow=\"0\" "
              "w:firstColumn=\"0\" w:lastColumn=\"0\" w:noHBand=\"1\" w:noVBand=\"1\"/></w:tblPr>"
            + grid;
        m_pending += "<w:tr><w:trPr><w:tblHeader/></w:trPr>";
        for (size_t i = 0; i < visible.size(); ++i)
            m_pending += cellXml(visible[i]->title, Qt::AlignHCenter, true, widths[i]);
        m_pending += "</w:tr>";

        const Dataset* data = dataset();
        result = walkRecords([&](int row) {
            m_pending += "<w:tr>";
            for (const RecordColumn* c : visible) {
                QString text;
                if (c->isExportable && !data->isNull(row, c->field))
                    text = data->displayText(row, c->field);
                m_pending += cellXml(text, c->alignment, false, 0);
            }
            m_pending += "</w:tr>";
            return flushTable(false);
        });
        if (mustStop())
            return false;
        m_pending += "</w:tbl>";
    }
    const QString dateLine = QStringLiteral("Дата: ") + now.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    m_pending += "<w:p>" + runsXml(dateLine, QByteArray()) + "</w:p>";
    m_pending += "<w:sectPr><w:pgSz w:w=\"" + QByteArray::number(pageWidth) + "\" w:h=\""
        + QByteArray::number(pageHeight) + "\"" + (landscape ? " w:orient=\"landscape\"" : "") + "/><w:pgMar w:top=\""
        + QByteArray::number(top) + "\" w:right=\"" + QByteArray::number(right) + "\" w:bottom=\""
        + QByteArray::number(bottom) + "\" w:left=\"" + QByteArray::number(left)
        + "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/></w:sectPr>"
          "</w:body></w:document>";
    if (!flushTable(true))
        return false;
    if (!m_zip->endFile() || !m_zip->close()) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось собрать документ: %1").arg(m_zip->errorString()));
        return false;
    }
    return result;
}

bool GridWordExport::saveDocument()
{
    return m_package && copyToDevice(m_package.get());
}

void GridWordExport::closeDocument()
{
    m_zip.reset();
    m_package.reset();
    m_pending.clear();
}
