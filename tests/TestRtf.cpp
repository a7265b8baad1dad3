/*
 * Tests the RTF reader and writer of the program's comment editor by building QTextDocuments,
 * converting them, and comparing what a reader of the comment would see. Helpers in the anonymous
 * namespace do most of the work. build turns a compact run syntax into a document. describe
 * flattens a document into one line per paragraph giving its alignment and run looks. probeHolds
 * checks per-character expectations after parsing. Each slot with a _data companion gets its rows
 * from QtTest, which runs the slot once per row; inputs come from literal byte strings, fixture
 * files, random bytes and, when installed, the external unrtf tool as a cross-check.
 */
#include "FailDevice.h"
#include "RtfCodePage.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TestConfig.h"
#include "VersionInfo.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace {

// Reads a fixture from the rtf folder of the configured test data directory; an absent or
// unreadable file yields an empty array, which callers test with isEmpty instead of getting an
// error.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(DISKARIUM_TEST_DATA_DIR "/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Maps a block alignment to the word used by probes and describe. Only the horizontal bits count,
// centre is tested first, and anything else, including no alignment flag at all, reads as "left".
QString alignmentName(Qt::Alignment alignment)
{
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return QStringLiteral("center");
    if ((h & Qt::AlignJustify) == Qt::AlignJustify)
        return QStringLiteral("justify");
    if (h & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// The look of a character as the document's layout resolves it.
struct Look
{
    // Family and size come from the format resolved over the document's default font, so a run
    // that sets no family still reports the default one.
    QString family;
    // Compared by "size" probes through QString::number, so 10.0 prints as "10" and 10.5 as
    // "10.5".
    qreal points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString color; // "auto" or #rrggbb
    // "none" when the format has no background brush, otherwise the colour's #rrggbb name.
    QString background;
    QString vertical; // "normal", "super" or "sub"
};

// Resolving against the document's default font fills in every property the format leaves unset,
// so a run that states a property and one that inherits the same value compare equal. A foreground
// or background with no brush style is reported as "auto" or "none" rather than as a colour, which
// keeps an explicit black apart from the default colour.
Look lookOf(const QTextCharFormat& format, const QTextDocument& document)
{
    const QFont font = format.font().resolve(document.defaultFont());
    Look look;
    look.family = font.family();
    look.points = font.pointSizeF();
    look.bold = font.bold();
    look.italic = font.italic();
    look.underline = font.underline();
    look.strike = font.strikeOut();
    look.color
        = format.foreground().style() == Qt::NoBrush ? QStringLiteral("auto") : format.foreground().color().name();
    look.background
        = format.background().style() == Qt::NoBrush ? QStringLiteral("none") : format.background().color().name();
    look.vertical = format.verticalAlignment() == QTextCharFormat::AlignSuperScript ? QStringLiteral("super")
        : format.verticalAlignment() == QTextCharFormat::AlignSubScript             ? QStringLiteral("sub")
                                                                                    : QStringLiteral("normal");
    return look;
}

// Formats a look as a bracketed tag, e.g. Arial, 10 points, bold, red gives "[Arial 10pt b #ff0000
// normal]"; each style flag appears only when set and brings its own leading space.
QString describeLook(const Look& look)
{
    return QStringLiteral("[%1 %2pt%3%4%5%6 %7 %8]")
        .arg(look.family)
        .arg(look.points)
        .arg(look.bold ? " b" : "")
        .arg(look.italic ? " i" : "")
        .arg(look.underline ? " u" : "")
        .arg(look.strike ? " s" : "")
        .arg(look.color, look.vertical);
}

// What a reader of the comment sees, one line per paragraph: its alignment, then runs of one look each.
QStringList describe(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = alignmentName(block.blockFormat().alignment()) + QLatin1Char(':');
        // Reset for every paragraph, so each line names the look of its first run even when it
        // equals the last look of the paragraph before.
        QString previous;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString look = describeLook(lookOf(it.fragment().charFormat(), document));
            // A tag is written only when the look changes, so text split over several fragments of
            // equal look gives the same line as one fragment: fragments "a" and "b", both bold,
            // give "left:[... b ...]ab". This lets documents built in different ways but rendering
            // alike compare equal.
            if (look != previous)
                line += look;
            previous = look;
            line += it.fragment().text();
        }
        lines << line;
    }
    return lines;
}

// Builds a document the way the editor's controls do. Each run is "attributes|text"; attributes are
// separated by ";": font=Family, size=Points, b, i, u, s, color=#rrggbb, align=left|center|right|justify.
// A "\n" in the text starts a new paragraph.
void build(QTextDocument& document, const QStringList& runs)
{
    // The cursor starts at the beginning of the document; since every insert moves it forward,
    // runs are appended in order.
    QTextCursor cursor(&document);
    for (const QString& run : runs) {
        // Everything before the first "|" is attributes and the rest is text, so each run is
        // expected to carry a bar; "|text" has no attributes at all.
        const qsizetype bar = run.indexOf(QLatin1Char('|'));
        // A fresh format per run, so attributes never carry from one run to the next; whatever a
        // run leaves unset falls back to the document's default font.
        QTextCharFormat format;
        std::optional<Qt::Alignment> alignment;
        // SkipEmptyParts makes an empty attribute part, as in "|plain", produce no attributes
        // instead of one empty name.
        for (const QString& attribute : run.left(bar).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = attribute.section(QLatin1Char('='), 0, 0);
            // Taking the section from field 1 onward keeps any further "=" inside the value.
            const QString value = attribute.section(QLatin1Char('='), 1);
            if (name == "font")
                format.setFontFamilies({ value });
            else if (name == "size")
                format.setFontPointSize(value.toDouble());
            else if (name == "b")
                format.setFontWeight(QFont::Bold);
            else if (name == "i")
                format.setFontItalic(true);
            else if (name == "u")
                format.setFontUnderline(true);
            else if (name == "s")
                format.setFontStrikeOut(true);
            else if (name == "color")
                format.setForeground(QColor(value));
            else if (name == "align")
                alignment = value == "center" ? Qt::AlignHCenter
                    : value == "right"        ? Qt::AlignRight
                    : value == "justify"      ? Qt::AlignJustify
                                              : Qt::AlignLeft;
        }
        // Alignment goes on the block the cursor is in before any text of the run. Because
        // insertBlock() copies the current block format, later paragraphs keep that alignment
        // until another run sets one: in "align=center|a\nb" both paragraphs are centred.
        if (alignment) {
            QTextBlockFormat blockFormat = cursor.blockFormat();
            blockFormat.setAlignment(*alignment);
            cursor.setBlockFormat(blockFormat);
        }
        // Splitting on "\n" gives one part more than there are line breaks, and every part after
        // the first opens a block first. So "one\ntwo\n\nfour" gives four paragraphs with the
        // third empty, and a trailing "\n" leaves an empty last paragraph.
        const QStringList parts = run.mid(bar + 1).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            // insertText with an explicit format applies exactly that format instead of the one at
            // the cursor, so each run keeps only its own attributes.
            cursor.insertText(parts[i], format);
        }
    }
}

// Checks a probe "text|property=value;..." against every character of the first occurrence of text.
// Properties: font, size, b, i, u, s (0 or 1), color (#rrggbb or auto), bg (#rrggbb or none),
// v (normal, super or sub), align, indent (left margin in pixels).
bool probeHolds(const QTextDocument& document, const QString& probe, QString* why)
{
    const QString text = probe.section(QLatin1Char('|'), 0, 0);
    // find returns a null cursor when the text is absent; otherwise its selection spans only the
    // first match, so a probe checks the first place its text occurs.
    const QTextCursor found = document.find(text);
    if (found.isNull()) {
        *why = QStringLiteral("text not found: ") + text;
        return false;
    }
    // Expectations are everything after the bar, one "name=value" per ";"-separated part.
    const QStringList expectations = probe.section(QLatin1Char('|'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int position = found.selectionStart(); position < found.selectionEnd(); ++position) {
        // QTextCursor takes a non-const document; this cursor only reads formats.
        QTextCursor at(const_cast<QTextDocument*>(&document));
        // A cursor's charFormat is that of the character before its position, so position + 1
        // inspects the character that starts at position.
        at.setPosition(position + 1);
        const Look look = lookOf(at.charFormat(), document);
        for (const QString& expectation : expectations) {
            const QString name = expectation.section(QLatin1Char('='), 0, 0);
            const QString want = expectation.section(QLatin1Char('='), 1);
            // An unknown property name leaves have empty, so such an expectation fails unless its
            // value is empty too.
            QString have;
            if (name == "font")
                have = look.family;
            else if (name == "size")
                have = QString::number(look.points);
            else if (name == "b")
                have = QString::number(look.bold);
            else if (name == "i")
                have = QString::number(look.italic);
            else if (name == "u")
                have = QString::number(look.underline);
            else if (name == "s")
                have = QString::number(look.strike);
            else if (name == "color")
                have = look.color;
            else if (name == "bg")
                have = look.background;
            else if (name == "v")
                have = look.vertical;
            else if (name == "align")
                have = alignmentName(at.blockFormat().alignment());
            else if (name == "indent")
                have = QString::number(at.blockFormat().leftMargin());
            // Stops at the first mismatch and reports the property, the probe text, the offset
            // inside it and both values, e.g. "b at "жирный" (offset 0): 0, expected 1".
            if (have != want) {
                *why = QStringLiteral("%1 at \"%2\" (offset %3): %4, expected %5")
                           .arg(name, text)
                           .arg(position - found.selectionStart())
                           .arg(have, want);
                return false;
            }
        }
    }
    return true;
}

// unrtf writes characters beyond Latin-1 as &#N; (UTF-16 units) with the unisymbol_print entry below.
QString decodeEntities(const QString& text)
{
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Copies the text between the end of the previous entity and the start of this one
        // unchanged.
        out += text.mid(last, match.capturedStart() - last);
        // Each entity becomes one UTF-16 unit, so a character outside the BMP printed as two
        // entities is rejoined from its two halves; the cast keeps only the low 16 bits of larger
        // numbers.
        out += QChar(char16_t(match.captured(1).toUInt()));
        last = match.capturedEnd();
    }
    // Appends whatever follows the last entity; with no entity at all the input comes back whole.
    return out + text.mid(last);
}

} // namespace

// Each slot ending in _data fills a table that QtTest runs the slot of the same name over, once
// per row; the other slots run once.
class TestRtf : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void writerEncoding_data();
    void writerEncoding();
    void writerForm();
    void readFixtures_data();
    void readFixtures();
    void characterFormats_data();
    void characterFormats();
    void readerText_data();
    void readerText();
    void fontNames_data();
    void fontNames();
    void listItemsKeepTheirMarks_data();
    void listItemsKeepTheirMarks();
    void plainInput_data();
    void plainInput();
    void stringInput_data();
    void stringInput();
    void damagedInput_data();
    void damagedInput();
    void randomBytes();
    void extremeParameters();
    void codePagesMatchIcu_data();
    void codePagesMatchIcu();
    void templateFile();
    void writeFailures();
    void deviceInput();
    void unrtfReadsTheSameText();
};

// Each row lists runs in build's syntax that must survive writing and reading unchanged, covering
// scripts, fonts, sizes, styles, colours, alignment, empty paragraphs and characters that RTF has
// to escape.
void TestRtf::roundTrip_data()
{
    QTest::addColumn<QStringList>("runs");

    QTest::newRow("plain ascii") << QStringList { "|Hello, world" };
    QTest::newRow("cyrillic") << QStringList { "|Привет, мир! Ёлка, №5 — «ура»" };
    QTest::newRow("font families") << QStringList { "font=Times New Roman|Times ", "font=Courier New|Courier ",
                                                    "font=Comic Sans MS|Comic" };
    QTest::newRow("font family with a cyrillic name") << QStringList { "font=Мой шрифт|текст" };
    QTest::newRow("font sizes") << QStringList { "size=8|small ", "size=10.5|half ", "size=72|huge" };
    QTest::newRow("bold") << QStringList { "|plain ", "b|bold", "| plain" };
    QTest::newRow("italic") << QStringList { "|plain ", "i|italic", "| plain" };
    QTest::newRow("underline") << QStringList { "|plain ", "u|under", "| plain" };
    QTest::newRow("strike") << QStringList { "|plain ", "s|struck", "| plain" };
    QTest::newRow("all styles at once") << QStringList { "b;i;u;s|all four", "|none" };
    QTest::newRow("styles switched inside a word") << QStringList { "b;i|жи", "i|рн", "u|ый" };
    // An explicit black sits next to an uncoloured run, so "#000000" must stay apart from "auto"
    // after the trip.
    QTest::newRow("text colours") << QStringList { "color=#ff0000|red ", "color=#0c2238|custom ", "|auto ",
                                                   "color=#000000|black ", "color=#ff0000|red again" };
    QTest::newRow("align left") << QStringList { "align=left|left" };
    QTest::newRow("align center") << QStringList { "align=center|centre" };
    QTest::newRow("align right") << QStringList { "align=right|right" };
    QTest::newRow("align justify") << QStringList { "align=justify|justified" };
    QTest::newRow("alignment per paragraph")
        << QStringList { "align=center|centre\n", "align=left|left\n", "align=right|right\n", "align=center|centre" };
    QTest::newRow("paragraphs and an empty line") << QStringList { "|one\ntwo\n\nfour" };
    QTest::newRow("trailing empty paragraph") << QStringList { "|text\n" };
    QTest::newRow("only empty paragraphs") << QStringList { "|\n\n" };
    // With no runs, build adds nothing and the document keeps its single empty paragraph.
    QTest::newRow("empty document") << QStringList {};
    QTest::newRow("accented latin") << QStringList { "|Amélie" };
    QTest::newRow("cjk") << QStringList { "|東京" };
    QTest::newRow("emoji outside the bmp") << QStringList { "|smile 😀 end", "b|😀" };
    QTest::newRow("mixed scripts and formats")
        << QStringList { "b|Жирный ", "i;font=Times New Roman|Amélie ", "color=#008000;size=14|東京 😀" };
    // Backslash and braces are RTF syntax and must go out escaped; the semicolon matters inside
    // tables such as the font table.
    QTest::newRow("rtf special characters") << QStringList { "|back\\slash {braces} semi;colon" };
    QTest::newRow("tab, no-break space, line break") << QStringList { "|a\tb\u00A0c\u2028d" };
    // An RTF control word takes a following run of digits, optionally after a hyphen, as its
    // parameter, so digits and "-" right after a style change must not be glued to the word.
    QTest::newRow("digits and hyphen after a style change") << QStringList { "size=12|x", "b|2024", "|-5" };
    QTest::newRow("question mark after a unicode escape") << QStringList { "|é?", "b|?x" };
    // One space after a control word is its delimiter, so spaces that start a run's text must be
    // written so that they still come back as text.
    QTest::newRow("spaces after a style change") << QStringList { "|a", "b|  spaced ", "|  " };
    QTest::newRow("formats across paragraphs") << QStringList { "b;color=#ff0000|red bold\nstill", "|\nplain" };
}

// Builds, writes, reads and compares in both directions, then writes once more to check the output
// is stable.
void TestRtf::roundTrip()
{
    QFETCH(QStringList, runs);
    QTextDocument source;
    // A fixed default font gives source runs without a font or size a known family and size for
    // describe and the writer.
    source.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    build(source, runs);

    RtfWriter writer;
    const QByteArray rtf = writer.write(source);
    QTextDocument back;
    RtfReader reader;
    // QVERIFY2 prints the reader's error text when parsing fails.
    QVERIFY2(reader.read(rtf, &back), qPrintable(reader.errorString()));
    QCOMPARE(reader.status(), RtfReader::Status::Ok);
    // Compares looks per paragraph first, then the plain text both through the document and
    // through the static toPlainText, which must agree.
    QCOMPARE(describe(back), describe(source));
    QCOMPARE(back.toPlainText(), source.toPlainText());
    QCOMPARE(RtfReader::toPlainText(rtf), source.toPlainText());
    // Writing what was read gives the same bytes: nothing drifts when a comment is opened and saved again.
    QCOMPARE(writer.write(back), rtf);
}

void TestRtf::writerEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("cyrillic as code page bytes") << "Привет" << QByteArray("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2");
    QTest::newRow("yo and numero sign") << "Ёё№" << QByteArray("\\'a8\\'b8\\'b9");
    QTest::newRow("em dash and euro of the code page") << "—€" << QByteArray("\\'97\\'88");
    QTest::newRow("latin letter outside the code page") << "é" << QByteArray("\\u233?");
    QTest::newRow("cjk") << "東京" << QByteArray("\\u26481?\\u20140?");
    QTest::newRow("bmp above 32767 is negative") << "\uFB01" << QByteArray("\\u-1279?");
    QTest::newRow("emoji as a surrogate pair") << "😀" << QByteArray("\\u-10179?\\u-8704?");
    QTest::newRow("braces and backslash") << "{}\\" << QByteArray("\\{\\}\\\\");
    QTest::newRow("tab") << "a\tb" << QByteArray("a\\tab b");
    QTest::newRow("no-break space") << "a\u00A0b" << QByteArray("a\\~b");
}

// setPlainText gives an unformatted document and only a substring is looked for, so header and
// tables do not matter; on failure the whole output is printed.
void TestRtf::writerEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QTextDocument document;
    document.setPlainText(text);
    const QByteArray rtf = RtfWriter().write(document);
    QVERIFY2(rtf.contains(expected), rtf.constData());
}

// Checks the exact outline of the writer's output: header with code page and font table, colour
// table and generator group, CRLF line ends, one \par per paragraph, printable ASCII only and
// balanced braces.
void TestRtf::writerForm()
{
    QTextDocument document;
    // Four paragraphs: the heading, the line of other scripts, an empty one and "конец", hence
    // four paragraph marks counted below.
    build(document, { "b;color=#ff0000;font=Tahoma|Заголовок\n", "align=center|東京 😀 Amélie\n", "|\n", "u|конец" });
    RtfWriter writer;
    const QByteArray rtf = writer.write(document);

    // The one font used becomes \f0 with the Cyrillic charset, matching \ansicpg1251 in the
    // header.
    QVERIFY(
        rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}"));
    // The program names itself after the colour table as the rich-edit control does ("Riched20 10.0.19041").
    const QByteArray generator = (programName() + ' ' + formatVersionText(programVersion(), 2)).toLatin1();
    // The generator must be the program's name followed by a version of three dot-separated
    // numbers.
    QVERIFY2(QRegularExpression(QStringLiteral("^Diskarium \\d+\\.\\d+\\.\\d+$"))
                 .match(QString::fromLatin1(generator))
                 .hasMatch(),
             generator.constData());
    // Only the colour in use, red, enters the colour table, after the empty entry that the leading
    // ";" opens for the automatic colour.
    QVERIFY2(rtf.contains("}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator " + generator
                          + ";}\\viewkind4\\uc1\\pard"),
             rtf.constData());
    // The last paragraph also ends in \par, right before the closing brace.
    QVERIFY(rtf.endsWith("\\par\r\n}\r\n"));
    QCOMPARE(rtf.count("\\par\r\n"), 4);
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // Read as unsigned, so bytes from 0x80 up compare as large values instead of negative ones
        // and fail the printable range.
        const auto c = static_cast<unsigned char>(rtf[i]);
        QVERIFY2((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n', qPrintable(QString::number(i)));
        if (c == '\n')
            QVERIFY2(i > 0 && rtf[i - 1] == '\r', "a line ends in LF alone");
        if (c == '\r')
            QVERIFY2(i + 1 < rtf.size() && rtf[i + 1] == '\n', "a line ends in CR alone");
        // A backslash consumes the next byte, so "\{", "\}" and "\\" never change the depth, and
        // the second byte of "\\" is never taken for the start of an escape.
        if (c == '\\')
            ++i; // an escaped brace does not count
        else if (c == '{')
            ++depth;
        else if (c == '}')
            QVERIFY(--depth >= 0);
    }
    // Depth must return to zero, and the check inside the loop already kept it from going below
    // zero on the way.
    QCOMPARE(depth, 0);
    // toRtfText must equal the written bytes read as Latin-1, which holds because the output is
    // plain ASCII.
    QCOMPARE(RtfWriter::toRtfText(document), QString::fromLatin1(rtf));
}

// Each row names a fixture file, the full plain text it must read as, and probes on characters of
// that text.
void TestRtf::readFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("probes");

    QTest::newRow("cyrillic styles")
        << "RichEditCyrillicStyles.rtf"
        << "Обычный, жирный, курсив, подчёркнутый, зачёркнутый.\n\nКрасный заголовок\nЗелёный справа\nЁж — №5 «ёлка»"
        << QStringList { "Обычный|font=Arial;size=10;b=0;i=0;u=0;s=0;color=auto;align=left",
                         "жирный|b=1;i=0;u=0",
                         "курсив|i=1;b=0",
                         "подчёркнутый|u=1;i=0",
                         "зачёркнутый|s=1;u=0",
                         "Красный заголовок|font=Times New Roman;size=14;color=#ff0000;b=0;align=center",
                         "Зелёный справа|font=Arial;size=10;color=#008000;b=1;i=1;align=right",
                         "Ёж — №5 «ёлка»|color=auto;b=0;i=0;align=left" };
    // Unicode escapes in the fixture cover accented Latin, CJK, an emoji and Greek, all read in
    // the font the fixture sets.
    QTest::newRow("unicode escapes") << "RichEditUnicodeEscapes.rtf"
                                     << "Amélie, 東京, 😀 и Γειά\nCafé!€ = euro"
                                     << QStringList { "Amélie|font=Tahoma;size=10", "😀|font=Tahoma" };
    // The same byte in fonts of two charsets must decode as two different letters, "й" and "é".
    QTest::newRow("two charsets, one byte") << "RichEditTwoCharsetsOneByte.rtf"
                                            << "й é й" << QStringList { "é|font=Arial" };
    // The expected text shows how skipped destinations vanish while tabs, a soft hyphen,
    // typographic quotes and escaped braces and backslash come through as text.
    QTest::newRow("wordpad destinations skipped")
        << "WordPadDestinationsSkipped.rtf"
        << QString::fromUtf8("Ссылка: example.org.\nКартинка\n·\tПункт\n—–•‘a’“b” c\u00ADd\te\nf{g}\\h marked")
        << QStringList { "Ссылка|font=Arial;size=11;u=0;color=auto", "example.org|u=1;color=#0000ff;font=Arial",
                         "Пункт|indent=48", "marked|bg=#ffff00;color=auto", "h |bg=none" };
    // LibreOffice's RTF, Cyrillic as \uN with "?" fallbacks and every run in a group of its own.
    QTest::newRow("word processor: double strike-through is struck through")
        << "WordProcessorDoubleStrike.rtf"
        << "Было дважды зачёркнуто и однажды стало"
        << QStringList { "Было |s=0;font=DejaVu Serif;size=12", "дважды зачёркнуто|s=1", " и |s=0", "однажды|s=1",
                         " стало|s=0" };
    QTest::newRow("word processor: raised and lowered text from html")
        << "WordProcessorRaisedLoweredText.rtf"
        << "Степень 10верх и индекс xниз конец"
        << QStringList { "Степень 10|v=normal", "верх|v=super;size=12", " и индекс x|v=normal", "низ|v=sub;size=12",
                         " конец|v=normal" };
    QTest::newRow("word processor: size of cjk text in its associated font")
        << "WordProcessorCjkAssociatedSize.rtf"
        << "Город 東京 крупно, 大阪 мелко"
        << QStringList { "Город |size=12", "東京|size=20", " крупно, |size=12", "大阪|size=9", " мелко|size=12" };
}

// An empty fixture means the file could not be read, failing before any parsing.
void TestRtf::readFixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QStringList, probes);
    const QByteArray data = fixture(file);
    QVERIFY(!data.isEmpty());

    QTextDocument document;
    RtfReader reader;
    QVERIFY2(reader.read(data, &document), qPrintable(reader.errorString()));
    QCOMPARE(reader.status(), RtfReader::Status::Ok);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(RtfReader::toPlainText(data), text);
    for (const QString& probe : probes) {
        QString why;
        QVERIFY2(probeHolds(document, probe, &why), qPrintable(why));
    }
}

// Each row is a whole RTF string and probes on its single letters.
void TestRtf::characterFormats_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("probes");

    QTest::newRow("double strike-through on and off") << QByteArray("{\\rtf1 a\\striked1 b\\striked0 c{\\striked1 d}e}")
                                                      << QStringList { "a|s=0", "b|s=1", "c|s=0", "d|s=1", "e|s=0" };
    QTest::newRow("raised and lowered text") << QByteArray("{\\rtf1 a\\up b\\up0 c\\dn4 d\\dn0 e{\\up8 f}g\\dn-2 h}")
                                             << QStringList { "a|v=normal", "b|v=super", "c|v=normal", "d|v=sub",
                                                              "e|v=normal", "f|v=super", "g|v=normal", "h|v=super" };
    // Sizes are in half points, so \fs24 is 12 points, \afs40 20 and \afs16 8. \dbch and \hich
    // make a run take their associated size, \loch keeps the plain one, and \afs0 falls back to
    // the 12 points of \fs24.
    QTest::newRow("associated size of double-byte and high-ansi runs")
        << QByteArray("{\\rtf1\\fs24\\dbch\\afs40\\hich\\afs16 {\\loch a}{\\dbch b}{\\hich c}{\\dbch\\afs0 d}\\loch e}")
        << QStringList { "a|size=12", "b|size=20", "c|size=8", "d|size=12", "e|size=12" };
    // Associated sizes set under \rtlch or \ltrch never become the run's size, even together with
    // \dbch.
    QTest::newRow("associated size of right-to-left and left-to-right text is not the run's")
        << QByteArray("{\\rtf1\\fs24 {\\rtlch\\afs40 \\ltrch a}{\\dbch\\rtlch\\afs40 b}{\\dbch\\ltrch\\afs40 c}}")
        << QStringList { "a|size=12", "b|size=12", "c|size=12" };
    // \plain resets the associated size, so "b" under \dbch is back at the 12-point default.
    QTest::newRow("plain ends the associated size")
        << QByteArray("{\\rtf1\\dbch\\afs40 a\\plain\\dbch b}") << QStringList { "a|size=20", "b|size=12" };
}

// Only the probes are checked here, not the status or the plain text.
void TestRtf::characterFormats()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, probes);
    QTextDocument document;
    RtfReader reader;
    QVERIFY2(reader.read(data, &document), qPrintable(reader.errorString()));
    for (const QString& probe : probes) {
        QString why;
        QVERIFY2(probeHolds(document, probe, &why), qPrintable(why));
    }
}

void TestRtf::readerText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    // Without \ansicpg the reader decodes \'hh bytes in its Cyrillic default code page.
    QTest::newRow("document without a code page is Cyrillic") << QByteArray("{\\rtf1 \\'e9}") << "й";
    QTest::newRow("western document code page") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}") << "café";
    QTest::newRow("unicode half of upr") << QByteArray("{\\rtf1 {\\upr{a\\'e9}{\\*\\ud{b\\u233?}}} end}") << "bé end";
    QTest::newRow("uc restored after its group") << QByteArray("{\\rtf1\\uc1 {\\uc2\\u1040 xy}\\u1041 zw}") << "АБw";
    QTest::newRow("skipping stops at a group") << QByteArray("{\\rtf1\\uc3\\u1040 a{}bc}") << "Аbc";
    // \cell becomes a tab and \row a paragraph end, giving "a\tb\t\nc".
    QTest::newRow("table cells and rows") << QByteArray("{\\rtf1\\trowd a\\cell b\\cell\\row c}") << "a\tb\t\nc";
    QTest::newRow("page and section breaks") << QByteArray("{\\rtf1 a\\page b\\sect c}") << "a\nb\nc";
    // A backslash followed by a line end counts as a paragraph mark.
    QTest::newRow("backslash before a line end is a paragraph") << QByteArray("{\\rtf1 a\\\r\nb}") << "a\nb";
    QTest::newRow("line ends in the source are not text") << QByteArray("{\\rtf1 a\r\nb\nc\rd}") << "abcd";
    QTest::newRow("unknown control words") << QByteArray("{\\rtf1 a\\foo123 b\\bar c}") << "abc";
    QTest::newRow("font name text outside the font table") << QByteArray("{\\rtf1 a{\\*\\fname x;}b}") << "ab";
    QTest::newRow("utf-8 rtf") << QByteArray("{\\urtf1 Привет \\'e9}") << "Привет й";
    // Two paragraph marks after "a" leave one empty paragraph, so the text is "a\n".
    QTest::newRow("two paragraph marks at the end") << QByteArray("{\\rtf1 a\\par\\par}") << "a\n";
}

// Every row must parse with status Ok and give the same text through a document and through the
// static toPlainText.
void TestRtf::readerText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QTextDocument document;
    RtfReader reader;
    QVERIFY2(reader.read(data, &document), qPrintable(reader.errorString()));
    QCOMPARE(reader.status(), RtfReader::Status::Ok);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(RtfReader::toPlainText(data), text);
}

// Each row is a font table body and the family the first font must end up with.
void TestRtf::fontNames_data()
{
    QTest::addColumn<QByteArray>("fontTable");
    QTest::addColumn<QString>("family");

    // The " CYR" ending of a Cyrillic-charset name is dropped from the family.
    QTest::newRow("tagged cyrillic variant") << QByteArray("{\\f0\\fswiss\\fcharset204 Arial CYR;}") << "Arial";
    // An untagged \*\fname name wins over the entry's own text.
    QTest::newRow("untagged name preferred")
        << QByteArray("{\\f0\\fcharset204{\\*\\fname Verdana;}Verdana CYR;}") << "Verdana";
    QTest::newRow("cyrillic name in code page bytes") << QByteArray("{\\f0\\fcharset204 \\'cc\\'ee\\'e9;}") << "Мой";
    QTest::newRow("name in a western font") << QByteArray("{\\f0\\fcharset0 Caf\\'e9;}") << "Café";
    QTest::newRow("unicode name") << QByteArray("{\\f0\\fcharset128 \\u-211?\\u-205? Gothic;}") << "ＭＳ Gothic";
    QTest::newRow("controls, tabs and padding removed") << QByteArray("{\\f0 \\'00 Ar\\u9?ial\\'01 ;}") << "Arial";
    QTest::newRow("name ended by its group") << QByteArray("{\\f0\\fnil Tahoma}") << "Tahoma";
    // Entries without groups of their own still end at ";", and \f0 picks the second entry.
    QTest::newRow("entries without groups")
        << QByteArray("\\f1\\froman Times New Roman;\\f0\\fswiss Arial;") << "Arial";
}

void TestRtf::fontNames()
{
    QFETCH(QByteArray, fontTable);
    QFETCH(QString, family);
    QTextDocument document;
    RtfReader reader;
    // The table is wrapped in a minimal document in code page 1251 whose only text, "x", is set in
    // \f0.
    QVERIFY(reader.read("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl" + fontTable + "}\\f0 x}", &document));
    // Reads the family list of the first fragment of the first paragraph, the one holding "x".
    QCOMPARE(document.begin().begin().fragment().charFormat().fontFamilies().toStringList(), QStringList { family });

    // The writer's font table gives the same name back.
    QTextDocument back;
    // Writes the read document and reads it again with the same reader object.
    QVERIFY(reader.read(RtfWriter().write(document), &back));
    QCOMPARE(back.begin().begin().fragment().charFormat().fontFamilies().toStringList(), QStringList { family });
}

void TestRtf::listItemsKeepTheirMarks_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QVariant>("prefix"); // invalid: left as the editor leaves it
    QTest::addColumn<QVariant>("suffix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("items");

    // Each item as the rich-edit control writes it, the mark as text and then the list description;
    // the paragraph after the list starts afresh, or word processors take it for one more item.
    const QByteArray after("\\par\r\n\\pard after\\par\r\n}");
    QTest::newRow("numbered")
        << int(QTextListFormat::ListDecimal) << QVariant() << QVariant() << "1.\tone\n2.\ttwo\nafter"
        << QByteArrayList { "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta .}}one",
                            "{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta .}}two",
                            after };
    // A bracket prefix and suffix are written as \pntxtb and \pntxta groups and also appear in the
    // text marks "(a)" and "(b)".
    QTest::newRow("letters in brackets")
        << int(QTextListFormat::ListLowerAlpha) << QVariant("(") << QVariant(")") << "(a)\tone\n(b)\ttwo\nafter"
        << QByteArrayList {
               "{\\pntext (a)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnlcltr{\\pntxtb (}{\\pntxta )}}one",
               "{\\pntext (b)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnlcltr{\\pntxtb (}{\\pntxta )}}two",
               after
           };
    // An empty suffix, unlike an invalid variant, replaces the default suffix, so no \pntxta group
    // is written and the marks read "I" and "II".
    QTest::newRow("capital roman numbers without a suffix")
        << int(QTextListFormat::ListUpperRoman) << QVariant() << QVariant("") << "I\tone\nII\ttwo\nafter"
        << QByteArrayList { "{\\pntext I\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnucrm}one",
                            "{\\pntext II\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnucrm}two", after };
    // Bullets carry no number, so no \pnstart is written and the mark goes in \pntxtb.
    QTest::newRow("bullets") << int(QTextListFormat::ListDisc) << QVariant() << QVariant() << "•\tone\n•\ttwo\nafter"
                             << QByteArrayList {
                                    "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}one",
                                    "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}two", after
                                };
    QTest::newRow("squares outside the code page")
        << int(QTextListFormat::ListSquare) << QVariant() << QVariant() << "▪\tone\n▪\ttwo\nafter"
        << QByteArrayList { "{\\pntext\\u9642?\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\u9642?}}one",
                            "{\\pntext\\u9642?\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\u9642?}}two", after };
}

void TestRtf::listItemsKeepTheirMarks()
{
    // A list pasted into the editor keeps its marks in every reader: those that know no lists (this one
    // included) read them as text, word processors number the items from the description.
    QFETCH(int, style);
    QFETCH(QVariant, prefix);
    QFETCH(QVariant, suffix);
    QFETCH(QString, text);
    QFETCH(QByteArrayList, items);
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextListFormat format;
    format.setStyle(QTextListFormat::Style(style));
    // An invalid variant leaves the prefix as QTextListFormat has it; a valid one, even empty,
    // replaces it.
    if (prefix.isValid())
        format.setNumberPrefix(prefix.toString());
    if (suffix.isValid())
        format.setNumberSuffix(suffix.toString());
    cursor.createList(format);
    cursor.insertText(QStringLiteral("one"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("two"));
    // A block with a default format leaves the list, so "after" is a plain paragraph, which the
    // QVERIFY below confirms.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("after"));
    QVERIFY(!cursor.block().textList());
    const QByteArray rtf = RtfWriter().write(document);
    QCOMPARE(RtfReader::toPlainText(rtf), text);
    // Each fragment is searched from the end of the previous match, so the fragments must occur in
    // this order and without overlap.
    qsizetype from = 0;
    for (const QByteArray& item : items) {
        const qsizetype at = rtf.indexOf(item, from);
        QVERIFY2(at >= 0, (item + " not found after offset " + QByteArray::number(from) + " in " + rtf).constData());
        from = at + item.size();
    }
}

// Input that does not open with an RTF group is read as plain text with status PlainText; each row
// gives the input, the status and the text.
void TestRtf::plainInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<RtfReader::Status>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("code page 1251 comment of an old catalogue")
        << fixture("PlainTextCp1251.txt") << RtfReader::Status::PlainText << "Старый комментарий\nвторая строка";
    QTest::newRow("utf-8 with windows line ends") << QString("Просто текст\r\nвторая\rтретья").toUtf8()
                                                  << RtfReader::Status::PlainText << "Просто текст\nвторая\nтретья";
    QTest::newRow("empty") << QByteArray() << RtfReader::Status::PlainText << QString();
    // "{\rtf" counts only at the start, so later in the input it stays literal text.
    QTest::newRow("rtf keyword later in the text")
        << QByteArray("hello {\\rtf1 x}") << RtfReader::Status::PlainText << "hello {\\rtf1 x}";
    // The explicit length 12 keeps the leading NUL. Control bytes vanish and the high bytes decode
    // as code page text, as the expected "яю garbage" shows.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xff\xfe garbage", 12) << RtfReader::Status::PlainText
                                    << "яю garbage";
    // Leading white space and a UTF-8 byte order mark still let the input be read as RTF.
    QTest::newRow("white space before rtf") << QByteArray("\r\n  {\\rtf1 x}") << RtfReader::Status::Ok << "x";
    QTest::newRow("utf-8 byte order mark before rtf")
        << QByteArray("\xEF\xBB\xBF{\\rtf1 x}") << RtfReader::Status::Ok << "x";
}

// The document starts with other text to show that reading replaces it instead of appending; read
// returns true for plain text as well.
void TestRtf::plainInput()
{
    QFETCH(QByteArray, data);
    QFETCH(RtfReader::Status, status);
    QFETCH(QString, text);
    QTextDocument document;
    document.setPlainText(QStringLiteral("previous comment"));
    RtfReader reader;
    QVERIFY(reader.read(data, &document));
    QCOMPARE(reader.status(), status);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(RtfReader::toPlainText(data), text);
}

// Covers the QString overload: raw Cyrillic in the string stays Cyrillic while \'e9 is decoded in
// code page 1251.
void TestRtf::stringInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<RtfReader::Status>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("rtf with raw cyrillic and an escape")
        << "{\\rtf1\\ansi\\ansicpg1251 Привет \\'e9}" << RtfReader::Status::Ok << "Привет й";
    QTest::newRow("plain string") << "просто\r\nтекст" << RtfReader::Status::PlainText << "просто\nтекст";
    QTextDocument document;
    build(document, { "b|Жирный ", "color=#ff0000|東京 😀" });
    // The string from toRtfText must read back the same text as the written bytes would.
    QTest::newRow("writer output kept as text")
        << RtfWriter::toRtfText(document) << RtfReader::Status::Ok << "Жирный 東京 😀";
}

void TestRtf::stringInput()
{
    QFETCH(QString, input);
    QFETCH(RtfReader::Status, status);
    QFETCH(QString, text);
    QTextDocument document;
    RtfReader reader;
    QVERIFY(reader.read(input, &document));
    QCOMPARE(reader.status(), status);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(RtfReader::toPlainText(input), text);
}

// Damaged input keeps the text read before the damage; the rows with status Ok show oddities that
// are tolerated.
void TestRtf::damagedInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<RtfReader::Status>("status");
    QTest::addColumn<QString>("text");

    const auto damaged = RtfReader::Status::Damaged;
    const auto ok = RtfReader::Status::Ok;
    QTest::newRow("truncated in text") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello wor") << damaged
                                       << "Hello wor";
    QTest::newRow("truncated after a backslash") << QByteArray("{\\rtf1 Hello\\") << damaged << "Hello";
    QTest::newRow("truncated in a hex escape") << QByteArray("{\\rtf1 Hello \\'c") << damaged << "Hello ";
    QTest::newRow("truncated in the font table") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Ari") << damaged << "";
    QTest::newRow("truncated after paragraphs") << QByteArray("{\\rtf1 one\\par two\\par") << damaged << "one\ntwo";
    QTest::newRow("closing braces missing") << QByteArray("{\\rtf1 {\\b bold {\\i both") << damaged << "bold both";
    QTest::newRow("only the opening") << QByteArray("{\\rtf") << damaged << "";
    // Text after the document's closing brace marks the input damaged and is not read.
    QTest::newRow("text after the closing brace") << QByteArray("{\\rtf1 a}} b}") << damaged << "a";
    // Twelve bytes: the nine of the document, then CR, LF and a NUL, all allowed after the end.
    QTest::newRow("line end and NUL after the closing brace") << QByteArray("{\\rtf1 a}\r\n\0", 12) << ok << "a";
    // A \bin length beyond the data left marks damage, and nothing after it is read.
    QTest::newRow("huge bin length") << QByteArray("{\\rtf1 a\\bin2147483647 xyz}") << damaged << "a";
    QTest::newRow("bin length beyond int") << QByteArray("{\\rtf1 a\\bin99999999999999999999 xyz}") << damaged << "a";
    // A negative \bin length takes no data, so after the delimiter space "b" is text, giving "ab".
    QTest::newRow("negative bin length") << QByteArray("{\\rtf1 a\\bin-5 b}") << ok << "ab";
    // \bin5 takes the five raw bytes after its delimiter space, "}{\}\", so those braces neither
    // open nor close groups; the next "}" closes the \*\blob group and "b" is text.
    QTest::newRow("bin data holding braces") << QByteArray("{\\rtf1 a{\\*\\blob\\bin5 }{\\}\\}b}") << ok << "ab";
    // Groups past the depth limit are dropped with their text, so "deep" is lost and "start " and
    // " end" meet with two spaces.
    QTest::newRow("10000 nested groups") << "{\\rtf1 start " + QByteArray(10000, '{') + "deep" + QByteArray(10000, '}')
            + " end}" << damaged << "start  end";
    // Each "{\b x" opens one more group; the expected text holds MaxGroupDepth - 1 letters, so the
    // letters of groups beyond that are not kept.
    QTest::newRow("10000 unclosed groups") << "{\\rtf1 " + QByteArray("{\\b x").repeated(10000) << damaged
                                           << QString(RtfReader::MaxGroupDepth - 1, QLatin1Char('x'));
    // Even a skip count this large stops at "{}": only "skipped" after the delimiter space is
    // lost, and " kept" stays.
    QTest::newRow("unicode skip count beyond reason")
        << QByteArray("{\\rtf1\\uc2147483647\\u1040 skipped{} kept}") << ok << "А kept";
    // A value beyond a 16-bit parameter becomes U+FFFD.
    QTest::newRow("unicode value out of range") << QByteArray("{\\rtf1\\u70000?x}") << ok << "\uFFFDx";
    // Surrogate halves that do not stand next to their partner each become U+FFFD.
    QTest::newRow("lone surrogate halves") << QByteArray("{\\rtf1 a\\u-10179?b\\u-8704?c}") << ok << "a\uFFFDb\uFFFDc";
    // The values 64976 and 65532 are dropped and 8233 ends a paragraph, as "abc\nd" shows.
    QTest::newRow("document structure characters")
        << QByteArray("{\\rtf1 a\\u64976?b\\u65532?c\\u8233?d}") << ok << "abc\nd";
    // NUL, BEL and a raw 0x01 byte are not text. The literal is split so that "d" is not read as
    // part of the \x01 hex escape.
    QTest::newRow("control characters") << QByteArray("{\\rtf1 a\\'00b\\'07c\x01"
                                                      "d}")
                                        << ok << "abcd";
    // A control word of any length is consumed and ignored, and so is a parameter of any length in
    // the next row.
    QTest::newRow("control word of 1000 letters") << "{\\rtf1 \\" + QByteArray(1000, 'a') + " x}" << ok << "x";
    QTest::newRow("parameter of 1000 digits") << "{\\rtf1 \\fs" + QByteArray(1000, '9') + " x}" << ok << "x";
    QTest::newRow("unknown starred destination in text")
        << QByteArray("{\\rtf1 a{\\*\\unknown {nested} text}b}") << ok << "ab";
}

// read returns false exactly when the status is Damaged, and only then is there an error text; in
// both cases the text up to the damage is kept.
void TestRtf::damagedInput()
{
    QFETCH(QByteArray, data);
    QFETCH(RtfReader::Status, status);
    QFETCH(QString, text);
    QTextDocument document;
    RtfReader reader;
    QCOMPARE(reader.read(data, &document), status != RtfReader::Status::Damaged);
    QCOMPARE(reader.status(), status);
    QCOMPARE(reader.errorString().isEmpty(), status != RtfReader::Status::Damaged);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(RtfReader::toPlainText(data), text);
}

void TestRtf::randomBytes()
{
    // Bytes drawn mostly from what RTF is made of, so that groups, control words, parameters and escapes
    // meet in every combination; the reader must come back with a bounded result every time.
    const QByteArray alphabet("{}{}\\\\\\\\'*-;0123456789abcdefuclinparbtqrsx \r\n");
    // A fixed seed gives the same rounds on every run, so a failing input, printed in hex, can be
    // replayed.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 400; ++round) {
        QByteArray data("{\\rtf1 ");
        const int length = random.bounded(2000);
        for (int i = 0; i < length; ++i) {
            // One byte in eight is any byte value, so NUL and high bytes also appear.
            if (random.bounded(8) == 0)
                data.append(char(random.bounded(256)));
            else
                data.append(alphabet.at(random.bounded(alphabet.size())));
        }
        QTextDocument document;
        RtfReader reader;
        // The result of read is not checked; only the length bound and agreement with toPlainText
        // are.
        reader.read(data, &document);
        const QString text = document.toPlainText();
        // The bound that the reader must keep: the text it returns is never longer than the input
        // bytes.
        QVERIFY2(text.size() <= data.size(), data.toHex().constData());
        QCOMPARE(RtfReader::toPlainText(data), text);
    }
}

void TestRtf::extremeParameters()
{
    QTextDocument document;
    RtfReader reader;
    // Parameters at the 32-bit limit must neither overflow nor give absurd sizes and margins.
    QVERIFY(reader.read(QByteArray("{\\rtf1\\fs2147483647\\li-2147483647\\fi2147483647 big}"), &document));
    QTextCursor cursor(&document);
    // Position 1 reads the format of "b", the first character.
    cursor.setPosition(1);
    // The rich-edit control's own limits: 1638 points and a page of 22 inches.
    QVERIFY(cursor.charFormat().fontPointSize() <= 1638);
    QVERIFY(cursor.charFormat().fontPointSize() > 12);
    // 31680 / 15.0 is 2112, the bound in pixels on both the left margin and the first-line indent.
    QVERIFY(qAbs(cursor.blockFormat().leftMargin()) <= 31680 / 15.0);
    QVERIFY(qAbs(cursor.blockFormat().textIndent()) <= 31680 / 15.0);

    // The same reader and document are reused; \fs0 and \fs-8 are not usable sizes and leave the
    // 12-point default.
    QVERIFY(reader.read(QByteArray("{\\rtf1\\fs0 zero\\fs-8 negative}"), &document));
    // characterCount includes the final paragraph separator, so characterCount() - 1 is just after
    // the last "e" and reads its format.
    cursor.setPosition(document.characterCount() - 1);
    QCOMPARE(cursor.charFormat().fontPointSize(), 12.0);
}

// One row per code page that the reader's own tables are compared for.
void TestRtf::codePagesMatchIcu_data()
{
    QTest::addColumn<int>("codePage");
    QTest::newRow("windows-1251") << 1251;
    QTest::newRow("windows-1252") << 1252;
}

void TestRtf::codePagesMatchIcu()
{
    QFETCH(int, codePage);
    const QByteArray name = "windows-" + QByteArray::number(codePage);
    // QStringDecoder knows Windows code pages by name only when Qt is built with ICU; otherwise
    // the test is skipped.
    QStringDecoder icu(name.constData());
    if (!icu.isValid())
        QSKIP("this Qt build has no ICU converters to compare with");
    // Only bytes 0x80 to 0xFF are compared; below that both code pages are ASCII.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const QByteArray one(1, char(byte));
        // A fresh decoder per byte, so no state left by an earlier byte can affect the next.
        QStringDecoder fresh(name.constData());
        QCOMPARE(RtfCodePage::decode(codePage, one), fresh.decode(one));
    }
}

// Writes a document to a file, checks the bytes and reads it back, then overwrites the same file.
void TestRtf::templateFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Tahoma"), 9));
    build(document, { "b;font=Verdana;size=16;color=#800080|Шаблон\n", "align=center;i|東京 Amélie 😀" });
    // A Cyrillic file name checks that non-ASCII paths work.
    const QString path = dir.filePath(QStringLiteral("Шаблон.rtf"));

    RtfWriter writer;
    QVERIFY2(writer.writeFile(document, path), qPrintable(writer.errorString()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file must hold exactly the bytes that write() returns for the same document.
    QCOMPARE(bytes, writer.write(document));
    QVERIFY(bytes.endsWith("}\r\n"));

    // Rewinds the open file to test reading from a QIODevice.
    file.seek(0);
    QTextDocument back;
    RtfReader reader;
    QVERIFY2(reader.read(&file, &back), qPrintable(reader.errorString()));
    QCOMPARE(describe(back), describe(document));

    // Saving again under the same name replaces the template.
    QTextDocument other;
    other.setPlainText(QStringLiteral("другой"));
    // writeFile over an existing file replaces its contents, checked through the plain text read
    // back.
    QVERIFY(writer.writeFile(other, path));
    QFile replaced(path);
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(RtfReader::toPlainText(replaced.readAll()), QStringLiteral("другой"));
}

// Each write below must fail and leave an error text.
void TestRtf::writeFailures()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("Комментарий, который не поместится"));
    RtfWriter writer;

    // The write to this device must fail with the text "No space left on device".
    FailDevice device(40);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!writer.write(document, &device));
    QCOMPARE(writer.errorString(), QStringLiteral("No space left on device"));

    // A QBuffer that was never opened cannot be written.
    QBuffer closed;
    QVERIFY(!writer.write(document, &closed));
    QVERIFY(!writer.errorString().isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A target inside folders that do not exist fails, and so does the directory path itself in
    // the next check.
    QVERIFY(!writer.writeFile(document, dir.filePath(QStringLiteral("missing/folder/T.rtf"))));
    QVERIFY(!writer.errorString().isEmpty());
    QVERIFY(!writer.writeFile(document, dir.path()));
    QVERIFY(!writer.errorString().isEmpty());
}

// Reads from an open QBuffer, then from a closed one.
void TestRtf::deviceInput()
{
    QByteArray data = fixture(QStringLiteral("RichEditCyrillicStyles.rtf"));
    QVERIFY(!data.isEmpty());
    // The buffer reads data in place.
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QTextDocument document;
    RtfReader reader;
    QVERIFY(reader.read(&buffer, &document));
    QVERIFY(document.toPlainText().startsWith(QStringLiteral("Обычный, жирный")));

    // A closed buffer makes read fail with status Damaged and an error text.
    QBuffer closed;
    QVERIFY(!reader.read(&closed, &document));
    QCOMPARE(reader.status(), RtfReader::Status::Damaged);
    QVERIFY(!reader.errorString().isEmpty());
}

// Writes a document to a file, lets unrtf print its text and compares that with the document's
// plain text.
void TestRtf::unrtfReadsTheSameText()
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // Skips when unrtf is not on the search path, and in the next step when its text.conf cannot
    // be opened.
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed");
    QFile textConf(QStringLiteral("/usr/share/unrtf/text.conf"));
    if (!textConf.open(QIODevice::ReadOnly))
        QSKIP("unrtf has no text.conf");
    // The system text.conf is copied into a temporary folder so that -P can point unrtf at the
    // copy with one entry added.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // unrtf's text output cuts characters beyond Latin-1 to their low byte unless told how to print them.
    QFile conf(dir.filePath(QStringLiteral("text.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The added unisymbol_print entry makes unrtf print such characters as "&#N;" entities, which
    // decodeEntities turns back into text.
    conf.write(textConf.readAll() + "\nunisymbol_print\n\t&#%;\n");
    conf.close();

    // unrtf 0.21 drops the rest of a word that follows a \uN fallback ("Am\u233?lie" gives "Amé"), a fault
    // of its own: the rich-edit control and this reader take the fallback as one character. So here each
    // character outside code page 1251 is followed by a space or by another escaped character.
    QTextDocument document;
    build(document,
          { "b|Привет, мир — «ёлка» №5\n", "font=Times New Roman|Café au lait\n", "color=#ff0000|東京 Tokyo\n",
            "|😀 ok\n", "u|{braces} and back\\slash" });
    const QString rtfPath = dir.filePath(QStringLiteral("comment.rtf"));
    RtfWriter writer;
    QVERIFY(writer.writeFile(document, rtfPath));

    QProcess process;
    // -P makes unrtf take its configuration from the temporary folder, and --text asks for plain
    // text output.
    process.start(unrtf,
                  { QStringLiteral("-P"), dir.path(), QStringLiteral("--quiet"), QStringLiteral("--text"), rtfPath });
    // Waits up to 30 seconds; a hang or a failing exit code fails the test.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // Read as Latin-1 because characters beyond it arrive as entities.
    QString output = QString::fromLatin1(process.readAllStandardOutput());
    // The text starts after unrtf's line of dashes; that marker with its newline is 18 characters,
    // hence body + 18.
    const qsizetype body = output.indexOf(QLatin1String("-----------------\n"));
    QVERIFY2(body >= 0, qPrintable(output));
    // trimmed drops white space at either end before the text is compared with the document's.
    output = decodeEntities(output.mid(body + 18)).trimmed();
    QCOMPARE(output, document.toPlainText());
}

// Builds a main that runs TestRtf without a GUI application; the moc include provides the
// meta-object code for the slots.
QTEST_GUILESS_MAIN(TestRtf)
#include "TestRtf.moc"
