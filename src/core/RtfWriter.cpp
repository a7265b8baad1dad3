/*
 * Turns a QTextDocument into RTF bytes. DocumentWriter makes two passes over the blocks. The first
 * collects every font family and colour into tables, because the header that lists them comes
 * before the body. The second writes each block as one paragraph, emitting paragraph and character
 * control words only where they differ from what was written last. Emitter does the byte-level
 * work: it escapes text and tracks whether a control word needs a space before the text that
 * follows. The RtfWriter methods wrap that result as bytes, as a device write, as a file saved
 * through QSaveFile, or as text.
 */
#include "RtfWriter.h"

#include "RtfCodePage.h"
#include "VersionInfo.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace {

// Upper clamp for the \fs value lookOf computes; the lower clamp is 1, so \fs never gets zero or a
// negative size.
constexpr int kMaxHalfPoints = 3276;

enum class Vertical { Normal, Super, Sub };

// The character state last written, which writeStyle diffs against. Each field holds a table index
// or flag as it appears in the output, not the Qt value.
struct RunStyle
{
    int font = -1; // -1 and 0 half-points: nothing written yet, so the first run writes both
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0; // colour table index, 0 automatic
    int background = 0;
    Vertical vertical = Vertical::Normal;
};

// Paragraph properties in the units of the RTF words; writeBlock writes a new \pard only when
// these differ from the previous paragraph's.
struct ParaStyle
{
    const char* align = nullptr; // null: left, which \pard already means
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;

    bool operator==(const ParaStyle& o) const
    {
        return align == o.align && leftIndent == o.leftIndent && rightIndent == o.rightIndent
            && firstIndent == o.firstIndent && spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter;
    }
    bool operator!=(const ParaStyle& o) const { return !(*this == o); }
};

// The resolved look of a run of text, before it is mapped onto the tables.
struct Look
{
    QString family;
    int halfPoints = 20;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor foreground;
    QColor background;
    Vertical vertical = Vertical::Normal;
};

// Fills in everything the run leaves open from the document's default font. A size in pixels only
// is taken at 96 dots per inch (16 px gives 12 pt, so 24 half-points); no size at all gives 10 pt.
// Bold means any weight above Medium. A colour stays invalid, and so later maps to index 0, unless
// the format sets a brush with a style.
Look lookOf(const QTextCharFormat& format, const QFont& defaultFont)
{
    // The same resolution the document's layout does: what the format leaves open, the default font fills.
    const QFont font = format.font().resolve(defaultFont);
    Look look;
    look.family = font.family();
    if (look.family.isEmpty())
        look.family = QStringLiteral("Arial");
    qreal points = font.pointSizeF();
    if (points <= 0)
        points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 10.0;
    look.halfPoints = std::clamp(qRound(points * 2), 1, kMaxHalfPoints);
    look.bold = font.weight() > QFont::Medium;
    look.italic = font.italic();
    look.underline = font.underline();
    look.strike = font.strikeOut();
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        look.foreground = format.foreground().color();
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        look.background = format.background().color();
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        look.vertical = Vertical::Super;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        look.vertical = Vertical::Sub;
    return look;
}

// Converts block margins from pixels to twips at 15 per pixel. For example, indent level 2 with an
// indentWidth of 40 and no left margin gives 80 pixels, so 1200 twips. Centre is tested before
// justify and right, and any other alignment leaves align null.
ParaStyle paraStyleOf(const QTextBlock& block, qreal indentWidth)
{
    const auto twips = [](qreal pixels) { return qRound(pixels * 15); }; // pixels at 96 dots per inch
    const QTextBlockFormat format = block.blockFormat();
    ParaStyle para;
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        para.align = "qc";
    else if ((horizontal & Qt::AlignJustify) == Qt::AlignJustify)
        para.align = "qj";
    else if (horizontal & Qt::AlignRight)
        para.align = "qr";
    para.leftIndent = twips(format.leftMargin() + format.indent() * indentWidth);
    para.rightIndent = twips(format.rightMargin());
    para.firstIndent = twips(format.textIndent());
    para.spaceBefore = twips(format.topMargin());
    para.spaceAfter = twips(format.bottomMargin());
    return para;
}

// Accumulates output bytes. m_delimit records that the last thing written was a control word, so a
// literal character written next gets a separating space first, as in "\b x". Raw text and
// characters clear that flag.
class Emitter
{
public:
    QByteArray& bytes() { return m_out; }

    void word(const char* name)
    {
        m_out.append('\\');
        m_out.append(name);
        m_delimit = true;
        m_afterUnicode = false;
    }
    // The number follows the word directly, and the delimiter flag set by word() still holds.
    void word(const char* name, int param)
    {
        word(name);
        m_out.append(QByteArray::number(param));
    }
    // Text that begins with a backslash, a brace or a line end needs no delimiter before it.
    void raw(const char* text)
    {
        m_out.append(text);
        m_delimit = false;
        m_afterUnicode = false;
    }
    void literal(char c)
    {
        // The rich-edit control writes the fallback of \uN right after the number: "\u1040?".
        if (m_delimit && !(m_afterUnicode && c == '?'))
            m_out.append(' ');
        m_out.append(c);
        m_delimit = false;
        m_afterUnicode = false;
    }

    void text(QStringView text, bool fontName = false)
    {
        static const char hex[] = "0123456789abcdef";
        for (QChar qc : text) {
            const char16_t c = qc.unicode();
            // In a font table entry, a semicolon would end the name early, so it and the tab and
            // separators are left out instead of escaped.
            if (fontName && (c == u'\t' || c == u';' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator))
                continue;
            switch (c) {
            case u'\\':
                raw("\\\\");
                continue;
            case u'{':
                raw("\\{");
                continue;
            case u'}':
                raw("\\}");
                continue;
            case u'\t':
                word("tab");
                continue;
            case QChar::LineSeparator:
            case QChar::ParagraphSeparator:
                word("line");
                continue;
            case QChar::Nbsp:
                raw("\\~");
                continue;
            case QChar::SoftHyphen:
                raw("\\-");
                continue;
            case 0x2011:
                raw("\\_");
                continue;
            default:
                break;
            }
            if (c < 0x20 || c == QChar::ObjectReplacementCharacter || (c >= 0xFDD0 && c <= 0xFDEF))
                continue;
            const int cyrillic = RtfCodePage::encodeCyrillic(c);
            if (cyrillic >= 0 && cyrillic < 0x80) {
                literal(char(cyrillic));
            } else if (cyrillic >= 0) {
                const char escape[] = { '\\', '\'', hex[cyrillic >> 4], hex[cyrillic & 15], '\0' };
                raw(escape);
            } else {
                word("u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
                m_afterUnicode = true;
                literal('?');
            }
        }
    }

private:
    QByteArray m_out;
    bool m_delimit = false; // a control word was written last and text must not run into it
    bool m_afterUnicode = false;
};

class DocumentWriter
{
public:
    explicit DocumentWriter(const QTextDocument& document)
        : m_document(document)
    {
    }

    // collectTables must run first, since writeHeader emits the tables and writeStyle only looks
    // colours up without adding them. The first block always gets a \pard.
    QByteArray run()
    {
        collectTables();
        writeHeader();
        bool first = true;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            writeBlock(block, first);
            first = false;
        }
        m_out.raw("}\r\n");
        return m_out.bytes();
    }

private:
    // A block of length 1 holds only its separator and has no fragments, so its own char format
    // stands in for its look. writeBlock styles such a block the same way.
    void collectTables()
    {
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            if (block.length() <= 1)
                addLook(lookOf(block.charFormat(), m_document.defaultFont()));
            for (auto it = block.begin(); !it.atEnd(); ++it)
                addLook(lookOf(it.fragment().charFormat(), m_document.defaultFont()));
        }
        // Keeps \deff0 and the fallback index 0 of fontIndex pointing at a real entry.
        if (m_fonts.empty())
            m_fonts.push_back(lookOf(QTextCharFormat(), m_document.defaultFont()).family);
    }

    void addLook(const Look& look)
    {
        if (std::find(m_fonts.begin(), m_fonts.end(), look.family) == m_fonts.end())
            m_fonts.push_back(look.family);
        colorIndex(look.foreground, true);
        colorIndex(look.background, true);
    }

    // Table entries are numbered from 1, because index 0 is the empty first entry of \colortbl,
    // meaning automatic colour. Alpha is masked off, so colours that differ only in alpha share an
    // entry. Invalid colours, and unknown colours when add is false, give 0.
    int colorIndex(const QColor& color, bool add = false)
    {
        if (!color.isValid())
            return 0;
        const QRgb rgb = color.rgb() & RGB_MASK;
        auto it = std::find(m_colors.begin(), m_colors.end(), rgb);
        if (it != m_colors.end())
            return int(it - m_colors.begin()) + 1;
        if (!add)
            return 0;
        m_colors.push_back(rgb);
        return int(m_colors.size());
    }

    // A family not in the table falls back to font 0.
    int fontIndex(const QString& family) const
    {
        auto it = std::find(m_fonts.begin(), m_fonts.end(), family);
        return it == m_fonts.end() ? 0 : int(it - m_fonts.begin());
    }

    void writeHeader()
    {
        m_out.raw("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl");
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            m_out.raw("{");
            m_out.word("f", int(i));
            m_out.word("fnil");
            m_out.word("fcharset", 204);
            m_out.text(m_fonts[i], true);
            m_out.raw(";}");
        }
        m_out.raw("}\r\n{\\colortbl ;");
        for (QRgb rgb : m_colors) {
            m_out.word("red", qRed(rgb));
            m_out.word("green", qGreen(rgb));
            m_out.word("blue", qBlue(rgb));
            m_out.raw(";");
        }
        // Named as the rich-edit control names itself. LibreOffice reads runs of spaces in RTF that names
        // no generator as pairs of a six-per-em space and a space, and the comment would come back from it
        // with characters the user never typed.
        m_out.raw("}\r\n{\\*");
        m_out.word("generator");
        m_out.text(programName() + QLatin1Char(' ') + formatVersionText(programVersion(), 2), true);
        m_out.raw(";}\\viewkind4\\uc1");
    }

    // Because \pard resets all paragraph properties, every non-zero one is rewritten with it, and
    // zero values need no word.
    void writeBlock(const QTextBlock& block, bool first)
    {
        const ParaStyle para = paraStyleOf(block, m_document.indentWidth());
        // List numbering is a paragraph property that holds until \pard: a paragraph after a list, or the
        // first item of another list, would otherwise be taken for an item of the list before it.
        QTextList* list = block.textList();
        if (first || para != m_para || (m_list && list != m_list)) {
            m_out.word("pard");
            if (para.align)
                m_out.word(para.align);
            if (para.firstIndent)
                m_out.word("fi", para.firstIndent);
            if (para.leftIndent)
                m_out.word("li", para.leftIndent);
            if (para.rightIndent)
                m_out.word("ri", para.rightIndent);
            if (para.spaceBefore)
                m_out.word("sb", para.spaceBefore);
            if (para.spaceAfter)
                m_out.word("sa", para.spaceAfter);
            m_para = para;
        }
        m_list = list;
        // For an empty block this sets the style that \par carries, so an empty line keeps its own
        // font and size.
        if (block.length() <= 1)
            writeStyle(lookOf(block.charFormat(), m_document.defaultFont()));
        if (list) {
            // This must come before writeListMark, which takes \pnf from the font writeStyle has
            // just recorded in m_style.
            writeStyle(lookOf(block.charFormat(), m_document.defaultFont()));
            writeListMark(block, *list);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            writeStyle(lookOf(fragment.charFormat(), m_document.defaultFont()));
            m_out.text(fragment.text());
        }
        m_out.word("par");
        // The line end ends \par as a delimiter, so it is written raw and the next paragraph's
        // text needs no space.
        m_out.raw("\r\n");
    }

    // The mark goes twice, as the rich-edit control writes it: as text in {\pntext}, for readers that know no
    // lists (this one included), and as a {\*\pn} description, without which word processors skip the
    // {\pntext} and show the items unmarked. Every item carries the same description, which they take
    // for one list that goes on numbering.
    void writeListMark(const QTextBlock& block, const QTextList& list)
    {
        // Disc, circle and square become a bullet character; the five numbered styles pick a \pn
        // numbering word. Any other style writes only the {\pntext} mark, taken from
        // QTextList::itemText, and no {\*\pn} description.
        const QTextListFormat format = list.format();
        QString bullet;
        const char* numbering = nullptr;
        switch (format.style()) {
        case QTextListFormat::ListDisc:
            bullet = QChar(0x2022);
            break;
        case QTextListFormat::ListCircle:
            bullet = QChar(0x25E6);
            break;
        case QTextListFormat::ListSquare:
            bullet = QChar(0x25AA);
            break;
        case QTextListFormat::ListDecimal:
            numbering = "pndec";
            break;
        case QTextListFormat::ListLowerAlpha:
            numbering = "pnlcltr";
            break;
        case QTextListFormat::ListUpperAlpha:
            numbering = "pnucltr";
            break;
        case QTextListFormat::ListLowerRoman:
            numbering = "pnlcrm";
            break;
        case QTextListFormat::ListUpperRoman:
            numbering = "pnucrm";
            break;
        default:
            break;
        }
        m_out.raw("{");
        m_out.word("pntext");
        // For a numbered list this is the item's full text, such as "3." for the third item of a
        // decimal list with the default suffix.
        m_out.text(bullet.isEmpty() ? list.itemText(block) : bullet);
        m_out.word("tab");
        m_out.raw("}");
        if (bullet.isEmpty() && !numbering)
            return;
        m_out.raw("{\\*");
        m_out.word("pn");
        m_out.word(numbering ? "pnlvlbody" : "pnlvlblt");
        m_out.word("pnf", m_style.font);
        m_out.word("pnindent", 0);
        if (numbering) {
            m_out.word("pnstart", 1);
            m_out.word(numbering);
        }
        const auto numberText = [this](const char* name, const QString& text) {
            if (text.isEmpty())
                return;
            m_out.raw("{");
            m_out.word(name);
            m_out.text(text);
            m_out.raw("}");
        };
        // Before the number goes the list's prefix; for bullets the bullet character itself is the
        // text.
        numberText("pntxtb", numbering ? format.numberPrefix() : bullet);
        // Numbers of a list whose suffix was never set end in a full stop (QTextList::itemText).
        if (numbering)
            numberText("pntxta",
                       format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral("."));
        m_out.raw("}");
    }

    // Writes only the words for fields that changed since the last run, then records the new
    // state. For example, going from plain 10 pt to bold 12 pt in the same font and colours emits
    // "\b\fs24". Colours not collected by collectTables come out as 0.
    void writeStyle(const Look& look)
    {
        RunStyle want;
        want.font = fontIndex(look.family);
        want.halfPoints = look.halfPoints;
        want.bold = look.bold;
        want.italic = look.italic;
        want.underline = look.underline;
        want.strike = look.strike;
        want.foreground = colorIndex(look.foreground);
        want.background = colorIndex(look.background);
        want.vertical = look.vertical;

        RunStyle& have = m_style;
        if (want.foreground != have.foreground)
            m_out.word("cf", want.foreground);
        if (want.background != have.background)
            m_out.word("highlight", want.background);
        if (want.bold != have.bold)
            want.bold ? m_out.word("b") : m_out.word("b", 0);
        if (want.italic != have.italic)
            want.italic ? m_out.word("i") : m_out.word("i", 0);
        if (want.underline != have.underline)
            want.underline ? m_out.word("ul") : m_out.word("ulnone");
        if (want.strike != have.strike)
            want.strike ? m_out.word("strike") : m_out.word("strike", 0);
        if (want.vertical != have.vertical)
            m_out.word(want.vertical == Vertical::Super     ? "super"
                           : want.vertical == Vertical::Sub ? "sub"
                                                            : "nosupersub");
        if (want.font != have.font)
            m_out.word("f", want.font);
        if (want.halfPoints != have.halfPoints)
            m_out.word("fs", want.halfPoints);
        have = want;
    }

    const QTextDocument& m_document;
    Emitter m_out;
    std::vector<QString> m_fonts;
    std::vector<QRgb> m_colors;
    RunStyle m_style;
    ParaStyle m_para;
    const QTextList* m_list = nullptr; // the list of the paragraph written last
};

} // namespace

// The in-memory form cannot fail; the error string is only cleared.
QByteArray RtfWriter::write(const QTextDocument& document)
{
    m_errorString.clear();
    return DocumentWriter(document).run();
}

bool RtfWriter::write(const QTextDocument& document, QIODevice* device)
{
    m_errorString.clear();
    if (!device || !device->isWritable()) {
        m_errorString = QStringLiteral("файл RTF не открыт для записи");
        return false;
    }
    // The whole RTF is built before anything is written, so a failed write leaves the device
    // holding at most a prefix.
    const QByteArray rtf = DocumentWriter(document).run();
    // A device may take part of the bytes and fail only on the next write: keep writing until it says why.
    qint64 written = 0;
    while (written < rtf.size()) {
        const qint64 n = device->write(rtf.constData() + written, rtf.size() - written);
        // A write that returns 0 counts as a failure too; otherwise the loop would never end.
        if (n <= 0) {
            m_errorString = device->errorString();
            return false;
        }
        written += n;
    }
    return true;
}

bool RtfWriter::writeFile(const QTextDocument& document, const QString& path)
{
    m_errorString.clear();
    // The file is replaced only once it is complete; a read-only file stays as it is, as the user set it.
    const QFileInfo info(path);
    // An existing directory or read-only file is refused before QSaveFile is opened, with the path
    // in the message.
    if (info.exists() && (!info.isFile() || !info.isWritable())) {
        m_errorString = QStringLiteral("не удалось записать %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorString = file.errorString();
        return false;
    }
    if (!write(document, &file)) {
        // Discards the temporary file so the target stays untouched.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_errorString = file.errorString();
        return false;
    }
    return true;
}

QString RtfWriter::toRtfText(const QTextDocument& document)
{
    // Emitter escapes every character above 0x7F and every control character, so each byte maps to
    // one character of the same code.
    return QString::fromLatin1(DocumentWriter(document).run());
}
