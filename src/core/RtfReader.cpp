/*
 * Reads comment text into a QTextDocument or into a plain string, as RTF when the data opens with
 * an RTF group and as plain text otherwise. The public RtfReader methods choose the path through
 * rtfStart or looksLikeRtf. RTF goes to Parser, which walks the bytes once and keeps a stack of
 * GroupState copies that mirrors the brace nesting. Undecoded bytes gather in m_pending until a
 * style change, a group boundary or a paragraph mark flushes them as one run. Each run reaches the
 * Sink with a CharStyle resolved from the font and colour tables read earlier in the same pass. A
 * damaged document still delivers the text read before the problem.
 */
#include "RtfReader.h"

#include "RtfCodePage.h"

#include <QColor>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

// The parser below turns the RTF token stream into runs of text with resolved character styles and
// paragraph marks, and hands them to a sink: one sink builds a QTextDocument, the other only collects
// plain text, which search and exports need for many comments at a time.

namespace {

constexpr int kDefaultHalfPoints = 24; // RTF's default of 12 points
constexpr int kMaxHalfPoints = 3276; // the rich-edit control's limit of 1638 points
constexpr int kMaxIndentTwips = 31680; // 22 inches, the largest page RTF describes
// These caps bound what a broken file can make the parser allocate. Fonts, colours and name
// characters beyond them are dropped without marking the document damaged.
constexpr int kMaxFonts = 1024;
constexpr int kMaxColors = 1024;
constexpr int kMaxFontNameLength = 256;
constexpr int kMaxUnicodeSkip = 64;

enum class Align { Left, Center, Right, Justify };
enum class Vertical { Normal, Super, Sub };
// The kinds of character \loch, \hich and \dbch announce; \rtlch and \ltrch only choose what the
// associated properties (\afs) that follow apply to.
enum class CharKind { Low, High, Double, RightToLeft, None };

// Character properties as the RTF keywords set them, held per group so that a closing brace
// restores the outer values. style() turns them into a CharStyle.
struct CharProps
{
    int font = -1; // index into the font table; -1 while the document's default font applies
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0; // colour table index; an entry without colour means "automatic"
    int background = 0;
    Vertical vertical = Vertical::Normal;
    // Word processors give the size of CJK and high-ANSI runs as an associated size (\dbch\afs40) and
    // leave \fs at the size of the rest of the paragraph. 0: not given, \fs applies.
    int highHalfPoints = 0;
    int doubleHalfPoints = 0;
    CharKind text = CharKind::Low; // the kind of the text that follows
    CharKind associated = CharKind::None; // what \afs applies to

    // With \fs24\dbch\afs40 this gives 40 while the text kind is Double. After a later \loch the
    // same props give 24, and \afs0 also brings back \fs.
    int effectiveHalfPoints() const
    {
        if (text == CharKind::Double && doubleHalfPoints > 0)
            return doubleHalfPoints;
        if (text == CharKind::High && highHalfPoints > 0)
            return highHalfPoints;
        return halfPoints;
    }

    // Every field takes part because style() caches its result keyed on the whole CharProps. A
    // field left out here would let a changed property reuse a stale style.
    bool operator==(const CharProps& o) const
    {
        return font == o.font && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic
            && underline == o.underline && strike == o.strike && foreground == o.foreground
            && background == o.background && vertical == o.vertical && highHalfPoints == o.highHalfPoints
            && doubleHalfPoints == o.doubleHalfPoints && text == o.text && associated == o.associated;
    }
    bool operator!=(const CharProps& o) const { return !(*this == o); }
};

// Paragraph properties, reset by \pard and applied by DocumentSink::blockFormat when the paragraph
// is finished.
struct ParaProps
{
    Align align = Align::Left;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

// A character style with the font and colour tables looked up.
struct CharStyle
{
    QString family; // empty: the document's default font
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor foreground; // invalid: automatic
    QColor background; // invalid: none
    Vertical vertical = Vertical::Normal;

    // Lets DocumentSink reuse its last QTextCharFormat while consecutive runs resolve to equal
    // styles.
    bool operator==(const CharStyle& o) const
    {
        return family == o.family && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic
            && underline == o.underline && strike == o.strike && foreground == o.foreground
            && background == o.background && vertical == o.vertical;
    }
};

// A child group starts with its parent's destination, so everything nested inside a Skip group is
// skipped as well.
enum class Destination {
    Text, // document text
    FontTable, // \fonttbl and its entries
    FontName, // {\*\fname}: the untagged name of a font table entry
    ColorTable, // \colortbl
    Skip, // anything whose text is not part of the document
    UnicodePair // \upr: the code-page half is skipped, the {\*\ud} half is read
};

// One entry per open brace. openGroup copies the parent entry, so properties set inside a group
// vanish at its closing brace.
struct GroupState
{
    Destination destination = Destination::Text;
    Destination outerDestination = Destination::Text; // where {\*\ud} inside \upr returns to
    bool starred = false; // the group began with \*
    int unicodeSkip = 1; // \uc
    CharProps chr;
    ParaProps para;
};

// Any control word missing from keywords() is looked up as Unknown and has no effect.
enum class Kw {
    Unknown,
    SkipDestination,
    Rtf,
    Urtf,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    Uc,
    U,
    Upr,
    Ud,
    FontTable,
    FontName,
    ColorTable,
    Font,
    FontCharset,
    CodePage,
    Red,
    Green,
    Blue,
    FontSize,
    AssociatedFontSize,
    LowAnsi,
    HighAnsi,
    DoubleByte,
    RightToLeft,
    LeftToRight,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Plain,
    Foreground,
    Background,
    Super,
    Sub,
    Up,
    Down,
    NoSuperSub,
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    Par,
    Line,
    Tab,
    Symbol,
    Bin,
};

// symbol is the character a Kw::Symbol word inserts, and 0 for every other kind.
struct KeywordInfo
{
    Kw kw = Kw::Unknown;
    char16_t symbol = 0;
};

// Built once on first use as a function-local static and shared by every Parser. value() yields a
// default Unknown entry for unlisted words.
const QHash<QByteArray, KeywordInfo>& keywords()
{
    static const QHash<QByteArray, KeywordInfo> table = [] {
        QHash<QByteArray, KeywordInfo> t;
        auto add = [&t](const char* word, Kw kw, char16_t symbol = 0) { t.insert(word, KeywordInfo { kw, symbol }); };
        // Destinations whose text is not comment text; pictures and objects carry hex or \bin data.
        for (const char* word : { "info",
                                  "stylesheet",
                                  "pict",
                                  "object",
                                  "objdata",
                                  "header",
                                  "headerl",
                                  "headerr",
                                  "headerf",
                                  "footer",
                                  "footerl",
                                  "footerr",
                                  "footerf",
                                  "footnote",
                                  "annotation",
                                  "atnid",
                                  "atnauthor",
                                  "xe",
                                  "tc",
                                  "txe",
                                  "rxe",
                                  "listtable",
                                  "listoverridetable",
                                  "revtbl",
                                  "filetbl",
                                  "rsidtbl",
                                  "nonshppict",
                                  "shppict",
                                  "shp",
                                  "do",
                                  "bkmkstart",
                                  "bkmkend",
                                  "author",
                                  "operator",
                                  "title",
                                  "subject",
                                  "keywords",
                                  "comment",
                                  "doccomm",
                                  "template",
                                  "generator",
                                  "userprops",
                                  "themedata",
                                  "colorschememapping",
                                  "latentstyles",
                                  "datastore",
                                  "xmlnstbl",
                                  "mmathPr",
                                  "pgdsctbl",
                                  "fldinst",
                                  "pn",
                                  "pntxta",
                                  "pntxtb",
                                  "ftnsep",
                                  "ftnsepc",
                                  "ftncn",
                                  "aftnsep",
                                  "aftnsepc",
                                  "aftncn",
                                  "private",
                                  "falt",
                                  "panose",
                                  "fontemb",
                                  "fontfile",
                                  "background",
                                  "listpicture",
                                  "blipuid",
                                  "picprop" })
            add(word, Kw::SkipDestination);
        add("rtf", Kw::Rtf);
        add("urtf", Kw::Urtf);
        add("ansi", Kw::Ansi);
        add("mac", Kw::Mac);
        add("pc", Kw::Pc);
        add("pca", Kw::Pca);
        add("ansicpg", Kw::AnsiCpg);
        add("deff", Kw::Deff);
        add("uc", Kw::Uc);
        add("u", Kw::U);
        add("upr", Kw::Upr);
        add("ud", Kw::Ud);
        add("fonttbl", Kw::FontTable);
        add("fname", Kw::FontName);
        add("colortbl", Kw::ColorTable);
        add("f", Kw::Font);
        add("fcharset", Kw::FontCharset);
        add("cpg", Kw::CodePage);
        add("red", Kw::Red);
        add("green", Kw::Green);
        add("blue", Kw::Blue);
        add("fs", Kw::FontSize);
        add("afs", Kw::AssociatedFontSize);
        add("loch", Kw::LowAnsi);
        add("hich", Kw::HighAnsi);
        add("dbch", Kw::DoubleByte);
        add("rtlch", Kw::RightToLeft);
        add("ltrch", Kw::LeftToRight);
        add("b", Kw::Bold);
        add("i", Kw::Italic);
        for (const char* word :
             { "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
               "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave" })
            add(word, Kw::Underline);
        add("ulnone", Kw::UnderlineNone);
        add("strike", Kw::Strike);
        add("striked", Kw::Strike); // double: \striked1 on, \striked0 off
        add("plain", Kw::Plain);
        add("cf", Kw::Foreground);
        add("highlight", Kw::Background);
        // \cb and \chcbpat set the same background index as \highlight, and all three index the
        // colour table.
        add("cb", Kw::Background);
        add("chcbpat", Kw::Background);
        add("super", Kw::Super);
        add("sub", Kw::Sub);
        // Raised and lowered by N half-points: LibreOffice writes super- and subscript that came from HTML so.
        add("up", Kw::Up);
        add("dn", Kw::Down);
        add("nosupersub", Kw::NoSuperSub);
        add("pard", Kw::Pard);
        add("ql", Kw::AlignLeft);
        add("qc", Kw::AlignCenter);
        add("qr", Kw::AlignRight);
        add("qj", Kw::AlignJustify);
        add("li", Kw::LeftIndent);
        add("ri", Kw::RightIndent);
        add("fi", Kw::FirstIndent);
        add("sb", Kw::SpaceBefore);
        add("sa", Kw::SpaceAfter);
        // Table rows and page breaks become paragraphs, cells tabs: the text stays readable.
        for (const char* word : { "par", "sect", "page", "row", "nestrow" })
            add(word, Kw::Par);
        add("line", Kw::Line);
        add("tab", Kw::Tab);
        add("cell", Kw::Tab);
        add("nestcell", Kw::Tab);
        add("emdash", Kw::Symbol, 0x2014);
        add("endash", Kw::Symbol, 0x2013);
        add("emspace", Kw::Symbol, 0x2003);
        add("enspace", Kw::Symbol, 0x2002);
        add("qmspace", Kw::Symbol, 0x2005);
        add("bullet", Kw::Symbol, 0x2022);
        add("lquote", Kw::Symbol, 0x2018);
        add("rquote", Kw::Symbol, 0x2019);
        add("ldblquote", Kw::Symbol, 0x201C);
        add("rdblquote", Kw::Symbol, 0x201D);
        add("zwj", Kw::Symbol, 0x200D);
        add("zwnj", Kw::Symbol, 0x200C);
        add("zwbo", Kw::Symbol, 0x200B);
        add("ltrmark", Kw::Symbol, 0x200E);
        add("rtlmark", Kw::Symbol, 0x200F);
        // \bin is in the table so that controlWord can pass over its data before any destination
        // check.
        add("bin", Kw::Bin);
        return t;
    }();
    return table;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A non-hex character returns -1, which ends a \'hh escape early.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Keeps QTextDocument's own structure characters, controls and broken surrogate pairs out of the text.
QString sanitized(const QString& text, bool keepNewlines)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // A high surrogate is kept only together with a following low one; the pair is copied and
        // i steps past it. A lone U+D83D becomes U+FFFD.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out.append(text.at(i));
                out.append(text.at(++i));
            } else {
                out.append(QChar(QChar::ReplacementCharacter));
            }
        } else if (QChar::isLowSurrogate(c)) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (c < 0x20) {
            // Controls below 0x20 are dropped, except tab and, for plain text, newline. RTF line
            // breaks arrive as U+2028 from \line instead.
            if (c == '\t' || (keepNewlines && c == '\n'))
                out.append(QChar(c));
        } else if (c == QChar::ParagraphSeparator) {
            // QTextDocument separates blocks with U+2029, so a literal one in the text would split
            // a paragraph. It becomes a line break inside the paragraph instead.
            out.append(QChar(QChar::LineSeparator));
        } else if ((c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF
                   || c == QChar::ObjectReplacementCharacter) {
            continue;
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

// What QTextDocument::toPlainText() makes of the text of a document.
void appendPlain(QString& out, const QString& text)
{
    for (QChar c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out.append(QLatin1Char('\n'));
        else if (c == QChar::Nbsp)
            out.append(QLatin1Char(' '));
        else
            out.append(c);
    }
}

// Receives the parser's output in document order: runs of text, paragraph breaks, and the
// properties each paragraph ends with. breakParagraph comes only once content follows a paragraph
// mark.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void text(const QString& text, const CharStyle& style) = 0;
    virtual void breakParagraph(const CharStyle& style) = 0;
    // The properties the current paragraph ends with.
    virtual void finishParagraph(const ParaProps& para, const CharStyle& style) = 0;
};

// Writes through one QTextCursor that stays at the end of the document. readRtf wraps the whole
// parse in an edit block.
class DocumentSink : public Sink
{
public:
    explicit DocumentSink(QTextDocument* document)
        : m_cursor(document)
    {
    }

    void text(const QString& text, const CharStyle& style) override { m_cursor.insertText(text, format(style)); }
    // The new block gets a default block format; its real one is set by finishParagraph once the
    // paragraph's properties are known.
    void breakParagraph(const CharStyle& style) override { m_cursor.insertBlock(QTextBlockFormat(), format(style)); }
    void finishParagraph(const ParaProps& para, const CharStyle& style) override
    {
        m_cursor.setBlockFormat(blockFormat(para));
        // Length 1 means the block holds only its terminator. Giving an empty paragraph the
        // style's char format keeps its line height at the RTF size.
        if (m_cursor.block().length() <= 1)
            m_cursor.setBlockCharFormat(format(style));
    }
    QTextCursor& cursor() { return m_cursor; }

private:
    // The last style and its format are cached, so a run with an equal CharStyle reuses the format
    // instead of building a new one. halfPoints 24, from \fs24, gives a point size of 12.
    const QTextCharFormat& format(const CharStyle& style)
    {
        if (m_hasFormat && style == m_style)
            return m_format;
        QTextCharFormat f;
        if (!style.family.isEmpty())
            f.setFontFamilies(QStringList { style.family });
        f.setFontPointSize(style.halfPoints / 2.0);
        f.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(style.italic);
        f.setFontUnderline(style.underline);
        f.setFontStrikeOut(style.strike);
        if (style.foreground.isValid())
            f.setForeground(style.foreground);
        if (style.background.isValid())
            f.setBackground(style.background);
        if (style.vertical == Vertical::Super)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (style.vertical == Vertical::Sub)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        m_style = style;
        m_format = f;
        m_hasFormat = true;
        return m_format;
    }

    static QTextBlockFormat blockFormat(const ParaProps& para)
    {
        // Twips to the document's pixels at 96 dots per inch.
        auto pixels = [](int twips) { return twips / 15.0; };
        QTextBlockFormat f;
        switch (para.align) {
        case Align::Left:
            f.setAlignment(Qt::AlignLeft);
            break;
        case Align::Center:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case Align::Right:
            f.setAlignment(Qt::AlignRight);
            break;
        case Align::Justify:
            f.setAlignment(Qt::AlignJustify);
            break;
        }
        // Zero values are not set, so those margins keep QTextBlockFormat's defaults.
        if (para.leftIndent)
            f.setLeftMargin(pixels(para.leftIndent));
        if (para.rightIndent)
            f.setRightMargin(pixels(para.rightIndent));
        if (para.firstIndent)
            f.setTextIndent(pixels(para.firstIndent));
        if (para.spaceBefore)
            f.setTopMargin(pixels(para.spaceBefore));
        if (para.spaceAfter)
            f.setBottomMargin(pixels(para.spaceAfter));
        return f;
    }

    QTextCursor m_cursor;
    CharStyle m_style;
    QTextCharFormat m_format;
    bool m_hasFormat = false;
};

// Gives what toPlainText would give for the same document without building one. Paragraph breaks
// become '\n' and paragraph properties are dropped.
class PlainTextSink : public Sink
{
public:
    void text(const QString& text, const CharStyle&) override { appendPlain(m_text, text); }
    void breakParagraph(const CharStyle&) override { m_text.append(QLatin1Char('\n')); }
    void finishParagraph(const ParaProps&, const CharStyle&) override { }
    QString result() const { return m_text; }

private:
    QString m_text;
};

// Name bytes wait in the pending arrays and are decoded with the code page known at that moment:
// at the name's ';', at a closing brace, at the next \f, or before an inserted character.
struct FontEntry
{
    QString name;
    QByteArray pendingName; // bytes of the name not yet decoded
    bool nameDone = false; // the name's ";" was read
    QString untaggedName; // from {\*\fname}
    QByteArray pendingUntagged;
    bool untaggedDone = false;
    // -1 means no \fcharset was read. forCharset maps it to 0, so the document code page applies.
    int charset = -1;
    int codePage = 0;
};

// Single-pass RTF parser. run() drives it until the outermost group closes or the data ends, and
// the handlers route content by the destination of the top GroupState.
class Parser
{
public:
    // The parser keeps its own reference to the bytes: callers pass temporaries such as text.toUtf8().
    Parser(const QByteArray& data, bool rawUtf8, Sink& sink)
        : m_bytes(data)
        , m_data(m_bytes.constData())
        , m_size(m_bytes.size())
        , m_rawUtf8(rawUtf8)
        , m_sink(sink)
    {
    }

    void run();
    bool damaged() const { return !m_problem.isEmpty(); }
    QString problem() const { return m_problem; }

private:
    enum class PendingKind { CodePage, Utf8 };

    GroupState& top() { return m_stack.back(); }
    // Only the first problem is kept; later ones are dropped.
    void damage(const QString& problem)
    {
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    void openGroup();
    void closeGroup();
    void controlSequence();
    void controlWord(const QByteArray& word, bool hasParam, int param);
    void controlSymbol(char c);
    void textWord(const KeywordInfo& info, bool hasParam, int param);
    void fontTableWord(Kw kw, int param);
    void colorTableWord(Kw kw, int param);
    void byte(char b, bool raw);
    void character(char16_t c);
    void skipBinary(bool hasParam, int param);
    void unicode(int value);

    int codePageOf(int fontIndex);
    void decodePending();
    void flushText();
    void beforeContent();
    void paragraphMark();
    void finishDocument(const GroupState& state);
    const CharStyle& style();
    FontEntry* currentFont();
    void flushFontName(FontEntry& font);
    QString familyOf(FontEntry& font);

    // Owns the bytes m_data points into. It is declared before m_data, so it is initialized first.
    const QByteArray m_bytes;
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_rawUtf8;
    Sink& m_sink;

    std::vector<GroupState> m_stack;
    int m_overflowDepth = 0; // groups opened beyond the depth limit, skipped whole
    int m_unicodeSkipLeft = 0;
    bool m_finished = false;
    bool m_paragraphPending = false; // a \par was read; its new paragraph starts with the next content
    QString m_problem;

    // Code page for bytes whose font names none. It is Windows-1251 until \ansicpg, \mac, \pc or
    // \pca sets another.
    int m_codePage = RtfCodePage::Cyrillic;
    // The \deff font, used while a group's font index is -1.
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    int m_currentFont = 0; // font table entry being read, while m_hasCurrentFont
    bool m_hasCurrentFont = false;
    // Colour table entries in order. An invalid QColor is an entry without components, shown as
    // automatic.
    std::vector<QColor> m_colors;
    // Components of the colour entry being read. The next ';' stores them and resets them to 0.
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;

    QByteArray m_pending; // bytes of text not yet decoded
    // Whether m_pending holds raw UTF-8 bytes or code-page bytes. byte() decodes what is pending
    // whenever the kind switches.
    PendingKind m_pendingKind = PendingKind::CodePage;
    QString m_text; // decoded text of the current run
    // Cache for style(): m_style holds for m_styleProps while m_styleValid is set. A new font or
    // colour table, or \deff, clears it.
    CharStyle m_style;
    CharProps m_styleProps;
    bool m_styleValid = false;
};

// Bytes before the first '{' are ignored because the stack is empty. Raw CR and LF are never text;
// a paragraph comes only from \par or an escaped line break.
void Parser::run()
{
    while (m_pos < m_size && !m_finished) {
        const char c = m_data[m_pos++];
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        case '\\':
            controlSequence();
            break;
        case '\r':
        case '\n':
            break;
        default:
            if (m_stack.empty())
                break;
            if (m_unicodeSkipLeft > 0) {
                --m_unicodeSkipLeft;
                break;
            }
            byte(c, true);
        }
    }
    // After the outermost '}' only whitespace and NULs may follow. Anything else marks the
    // document damaged, but the text already read stays.
    if (m_finished) {
        for (; m_pos < m_size; ++m_pos) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0') {
                damage(QStringLiteral("текст после конца документа RTF"));
                break;
            }
        }
        return;
    }
    // An empty stack here means no group was ever opened.
    if (m_stack.empty())
        return;
    // For an unclosed document the text read so far is still delivered, and its last paragraph is
    // finished with the innermost group's properties.
    damage(QStringLiteral("документ RTF обрывается до закрывающей скобки"));
    flushText();
    finishDocument(top());
}

void Parser::openGroup()
{
    m_unicodeSkipLeft = 0;
    // Beyond MaxGroupDepth nothing is pushed. Each extra '{' raises m_overflowDepth, and every
    // handler ignores input until the matching braces bring it back to 0.
    if (m_overflowDepth > 0 || int(m_stack.size()) >= RtfReader::MaxGroupDepth) {
        ++m_overflowDepth;
        damage(QStringLiteral("группы RTF вложены слишком глубоко"));
        return;
    }
    if (m_stack.empty()) {
        m_stack.emplace_back();
        return;
    }
    // Text read so far belongs to the outer group's style, so it is flushed before the copy is
    // pushed. starred is cleared because \* applies only to the group it opens.
    flushText();
    m_stack.push_back(top());
    top().starred = false;
}

void Parser::closeGroup()
{
    m_unicodeSkipLeft = 0;
    // Overflowed groups close without touching the stack, which keeps the braces balanced.
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    if (m_stack.empty())
        return;
    // Flushing first decodes the group's pending bytes with the group's own font, before its
    // properties are popped.
    flushText();
    // Closing the outermost group ends the document; run() then checks only for trailing bytes.
    if (m_stack.size() == 1) {
        finishDocument(top());
        m_stack.pop_back();
        m_finished = true;
        return;
    }
    const Destination closed = top().destination;
    m_stack.pop_back();
    // Leaving a font entry or {\*\fname} decodes any name bytes still pending. Closing {\*\fname}
    // also stops later bytes of the entry from adding to the untagged name.
    if (closed == Destination::FontTable || closed == Destination::FontName) {
        if (FontEntry* font = currentFont())
            flushFontName(*font);
        if (closed == Destination::FontName && top().destination == Destination::FontTable && currentFont())
            currentFont()->untaggedDone = true;
    }
    // Once the whole \fonttbl group has closed, no entry is current, so later bytes cannot extend
    // the last font's name.
    if (closed == Destination::FontTable && top().destination != Destination::FontTable)
        m_hasCurrentFont = false;
}

void Parser::controlSequence()
{
    // A backslash as the last byte marks damage and is otherwise ignored.
    if (m_pos >= m_size) {
        damage(QStringLiteral("документ RTF обрывается внутри управляющего слова"));
        return;
    }
    const char c = m_data[m_pos];
    if (!isLetter(c)) {
        ++m_pos;
        // \'hh takes up to two hex digits and is dropped when fewer follow. \'e9 gives byte 0xE9,
        // sent as a code-page byte (raw false) even in UTF-8 input.
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_pos < m_size && hexValue(m_data[m_pos]) >= 0) {
                value = value * 16 + hexValue(m_data[m_pos++]);
                ++digits;
            }
            if (m_stack.empty())
                return;
            if (m_unicodeSkipLeft > 0) {
                --m_unicodeSkipLeft;
                return;
            }
            if (digits == 2)
                byte(char(value), false);
            return;
        }
        if (m_stack.empty())
            return;
        if (m_unicodeSkipLeft > 0) {
            --m_unicodeSkipLeft;
            return;
        }
        controlSymbol(c);
        return;
    }

    // A control word is a run of ASCII letters, then an optional signed number, then one optional
    // space that belongs to the delimiter.
    const qsizetype start = m_pos;
    while (m_pos < m_size && isLetter(m_data[m_pos]))
        ++m_pos;
    const QByteArray word = QByteArray::fromRawData(m_data + start, m_pos - start);
    bool hasParam = false;
    long long value = 0;
    bool negative = false;
    // '-' counts as a sign only before a digit, so \li- is a word without a parameter.
    if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    while (m_pos < m_size && isDigit(m_data[m_pos])) {
        hasParam = true;
        // Digits stop accumulating once the value passes INT_MAX, so the long long cannot
        // overflow; the clamp brings it into int range. \fs99999999999 gives INT_MAX, which \fs
        // then caps at 3276.
        if (value <= INT_MAX)
            value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
    }
    if (m_pos < m_size && m_data[m_pos] == ' ')
        ++m_pos;
    value = std::clamp(negative ? -value : value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX));
    const int param = int(value);

    if (m_stack.empty())
        return;
    if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft;
        if (word == "bin")
            skipBinary(hasParam, param);
        return;
    }
    controlWord(word, hasParam, param);
}

void Parser::controlWord(const QByteArray& word, bool hasParam, int param)
{
    const KeywordInfo info = keywords().value(word);
    GroupState& state = top();
    // \* affects only the control word right after it, so the flag is consumed here whatever the
    // word is.
    const bool starred = state.starred;
    state.starred = false;

    // \bin is handled before the Skip and overflow checks because its bytes must be passed over in
    // every destination; read as RTF, they could hold braces.
    if (info.kw == Kw::Bin) {
        skipBinary(hasParam, param);
        return;
    }
    // Inside skipped groups control words are ignored, while run() still counts the braces.
    if (m_overflowDepth > 0 || state.destination == Destination::Skip)
        return;
    if (state.destination == Destination::UnicodePair) {
        if (info.kw == Kw::Ud)
            state.destination = state.outerDestination;
        return;
    }
    // Only these starred words are understood. Any other \*\word group is skipped whole, even when
    // the word is in the table, and listed skip destinations are skipped with or without \*.
    const bool knownStarred = info.kw == Kw::Ud || info.kw == Kw::Upr
        || (info.kw == Kw::FontName && state.destination == Destination::FontTable);
    if (info.kw == Kw::SkipDestination || (starred && !knownStarred)) {
        // Bytes already read belong to the text before the destination word, so they go out now
        // rather than wait in m_pending.
        flushText();
        state.destination = Destination::Skip;
        return;
    }
    if (info.kw == Kw::Uc) {
        state.unicodeSkip = std::clamp(hasParam ? param : 1, 0, kMaxUnicodeSkip);
        return;
    }
    if (info.kw == Kw::U) {
        unicode(param);
        m_unicodeSkipLeft = state.unicodeSkip;
        return;
    }
    if (info.kw == Kw::Upr) {
        flushText();
        state.outerDestination = state.destination;
        state.destination = Destination::UnicodePair;
        return;
    }
    switch (state.destination) {
    case Destination::FontTable:
        // A missing parameter becomes 0 for table words, so \f alone selects entry 0.
        fontTableWord(info.kw, hasParam ? param : 0);
        return;
    case Destination::ColorTable:
        colorTableWord(info.kw, hasParam ? param : 0);
        return;
    case Destination::Text:
        textWord(info, hasParam, param);
        return;
    default:
        return;
    }
}

void Parser::controlSymbol(char c)
{
    GroupState& state = top();
    if (c == '*') {
        state.starred = true;
        return;
    }
    state.starred = false;
    if (m_overflowDepth > 0)
        return;
    switch (c) {
    case '{':
    case '}':
    case '\\':
        byte(c, false);
        break;
    case '~':
        character(QChar::Nbsp);
        break;
    case '-':
        character(QChar::SoftHyphen);
        break;
    case '_':
        character(0x2011); // non-breaking hyphen
        break;
    case '\r':
    case '\n':
        if (state.destination == Destination::Text)
            paragraphMark();
        break;
    default:
        break;
    }
}

void Parser::textWord(const KeywordInfo& info, bool hasParam, int param)
{
    GroupState& state = top();
    // Toggle words are on without a number or with a nonzero one: \b and \b2 turn bold on, \b0
    // turns it off.
    const bool on = !hasParam || param != 0;
    // Anything but text producers may change the style or the paragraph: the text so far goes first.
    if (info.kw != Kw::Symbol && info.kw != Kw::Tab && info.kw != Kw::Line)
        flushText();
    CharProps& chr = state.chr;
    ParaProps& para = state.para;
    switch (info.kw) {
    case Kw::Urtf:
        // From here on, raw bytes are read as UTF-8 for the rest of the document, as read(QString)
        // does from the start.
        m_rawUtf8 = true;
        break;
    case Kw::Mac:
        m_codePage = 10000;
        break;
    case Kw::Pc:
        m_codePage = 437;
        break;
    case Kw::Pca:
        m_codePage = 850;
        break;
    // \ansi alone leaves the code page as it is: catalogues come from Russian Windows, where RTF without
    // \ansicpg was written in code page 1251.
    case Kw::AnsiCpg:
        // \ansicpg0 or \ansicpg without a number keeps the current code page.
        if (hasParam && param > 0)
            m_codePage = param;
        break;
    case Kw::Deff:
        m_defaultFont = hasParam ? param : 0;
        // \deff changes the font that index -1 resolves to, so the cached style must be rebuilt.
        m_styleValid = false;
        break;
    case Kw::FontTable:
        state.destination = Destination::FontTable;
        // m_fonts is not cleared, so entries defined by an earlier table keep their indices.
        m_hasCurrentFont = false;
        m_styleValid = false;
        break;
    case Kw::ColorTable:
        state.destination = Destination::ColorTable;
        // A new \colortbl replaces the previous table; entries are appended as each ';' is read.
        m_colors.clear();
        m_colorSet = false;
        m_styleValid = false;
        break;
    case Kw::Font:
        chr.font = hasParam ? param : 0;
        break;
    case Kw::FontSize:
        // \fs0 or \fs alone gives the default 24 half-points, and larger values are capped at
        // 3276. \fs40 gives 20 points.
        chr.halfPoints = hasParam && param > 0 ? std::min(param, kMaxHalfPoints) : kDefaultHalfPoints;
        break;
    case Kw::AssociatedFontSize: {
        // Sizes of right-to-left and low-ANSI text stay with \fs: the document shows one size per run.
        const int halfPoints = hasParam && param > 0 ? std::min(param, kMaxHalfPoints) : 0;
        // The associated kind set by the last \loch, \hich, \dbch, \rtlch or \ltrch picks the
        // field. Under Low, RightToLeft or None the value is dropped.
        if (chr.associated == CharKind::Double)
            chr.doubleHalfPoints = halfPoints;
        else if (chr.associated == CharKind::High)
            chr.highHalfPoints = halfPoints;
        break;
    }
    case Kw::LowAnsi:
        // These set both the kind of the text that follows and what a later \afs applies to.
        chr.text = chr.associated = CharKind::Low;
        break;
    case Kw::HighAnsi:
        chr.text = chr.associated = CharKind::High;
        break;
    case Kw::DoubleByte:
        chr.text = chr.associated = CharKind::Double;
        break;
    case Kw::RightToLeft:
        chr.associated = CharKind::RightToLeft;
        break;
    case Kw::LeftToRight:
        chr.associated = CharKind::None;
        break;
    case Kw::Bold:
        chr.bold = on;
        break;
    case Kw::Italic:
        chr.italic = on;
        break;
    case Kw::Underline:
        chr.underline = on;
        break;
    case Kw::UnderlineNone:
        chr.underline = false;
        break;
    case Kw::Strike:
        chr.strike = on;
        break;
    case Kw::Plain:
        // \plain resets every character property, font index -1 and size 24 included; paragraph
        // properties stay.
        chr = CharProps();
        break;
    case Kw::Foreground:
        // \cf alone selects index 0. style() treats an index outside the table as automatic.
        chr.foreground = hasParam ? param : 0;
        break;
    case Kw::Background:
        chr.background = hasParam ? param : 0;
        break;
    case Kw::Super:
        chr.vertical = Vertical::Super;
        break;
    case Kw::Sub:
        chr.vertical = Vertical::Sub;
        break;
    case Kw::Up: // \up alone raises by 6 half-points, \up0 not at all
        chr.vertical = !hasParam || param > 0 ? Vertical::Super : param < 0 ? Vertical::Sub : Vertical::Normal;
        break;
    case Kw::Down:
        chr.vertical = !hasParam || param > 0 ? Vertical::Sub : param < 0 ? Vertical::Super : Vertical::Normal;
        break;
    case Kw::NoSuperSub:
        chr.vertical = Vertical::Normal;
        break;
    case Kw::Pard:
        // \pard restores the ParaProps defaults and leaves character properties alone.
        para = ParaProps();
        break;
    case Kw::AlignLeft:
        para.align = Align::Left;
        break;
    case Kw::AlignCenter:
        para.align = Align::Center;
        break;
    case Kw::AlignRight:
        para.align = Align::Right;
        break;
    case Kw::AlignJustify:
        para.align = Align::Justify;
        break;
    case Kw::LeftIndent:
        // Indents may be negative, as a hanging first line needs for \fi, and are clamped to
        // ±31680 twips. A missing number gives 0.
        para.leftIndent = std::clamp(param, -kMaxIndentTwips, kMaxIndentTwips);
        break;
    case Kw::RightIndent:
        para.rightIndent = std::clamp(param, -kMaxIndentTwips, kMaxIndentTwips);
        break;
    case Kw::FirstIndent:
        para.firstIndent = std::clamp(param, -kMaxIndentTwips, kMaxIndentTwips);
        break;
    case Kw::SpaceBefore:
        // Spacing before and after is never negative.
        para.spaceBefore = std::clamp(param, 0, kMaxIndentTwips);
        break;
    case Kw::SpaceAfter:
        para.spaceAfter = std::clamp(param, 0, kMaxIndentTwips);
        break;
    case Kw::Par:
        // \par, \sect, \page, \row and \nestrow all end the paragraph here.
        paragraphMark();
        break;
    case Kw::Line:
        // \line becomes U+2028, which stays inside the paragraph and which sanitized() leaves as
        // it is.
        character(QChar::LineSeparator);
        break;
    case Kw::Tab:
        character(u'\t');
        break;
    case Kw::Symbol:
        character(info.symbol);
        break;
    default:
        break;
    }
}

void Parser::fontTableWord(Kw kw, int param)
{
    switch (kw) {
    case Kw::Font:
        // Name bytes of the previous entry are decoded with that entry's code page before another
        // entry becomes current.
        if (FontEntry* font = currentFont())
            flushFontName(*font);
        m_hasCurrentFont = false;
        // An index seen before is reused. A new one is taken only while there are fewer than 1024
        // entries; past that no entry is current and the name bytes that follow are ignored.
        if (m_fonts.count(param) || int(m_fonts.size()) < kMaxFonts) {
            // operator[] creates a default entry when the index is new.
            m_fonts[param];
            m_currentFont = param;
            m_hasCurrentFont = true;
        }
        break;
    case Kw::FontCharset:
        // \fcharset and \cpg outside an entry are ignored. Within one, they affect name bytes not
        // yet decoded and all text later shown in that font.
        if (FontEntry* font = currentFont())
            font->charset = param;
        break;
    case Kw::CodePage:
        if (FontEntry* font = currentFont())
            font->codePage = param;
        break;
    case Kw::FontName:
        // {\*\fname} is read only while an entry is current; otherwise the whole group is skipped.
        if (currentFont())
            top().destination = Destination::FontName;
        else
            top().destination = Destination::Skip;
        break;
    default:
        break;
    }
}

void Parser::colorTableWord(Kw kw, int param)
{
    // Components outside 0..255 are clamped, so \red300 gives 255.
    const int component = std::clamp(param, 0, 255);
    switch (kw) {
    case Kw::Red:
        m_red = component;
        m_colorSet = true;
        break;
    case Kw::Green:
        m_green = component;
        m_colorSet = true;
        break;
    case Kw::Blue:
        m_blue = component;
        m_colorSet = true;
        break;
    default:
        break;
    }
}

void Parser::byte(char b, bool raw)
{
    if (m_overflowDepth > 0)
        return;
    switch (top().destination) {
    case Destination::Text: {
        // Raw control bytes below 0x20 are dropped, except tab. Escaped bytes such as \'09 skip
        // this test and are filtered later by sanitized().
        if (raw) {
            const auto u = static_cast<unsigned char>(b);
            if (u < 0x20) {
                if (b == '\t')
                    character(u'\t');
                return;
            }
        }
        const PendingKind kind = raw && m_rawUtf8 ? PendingKind::Utf8 : PendingKind::CodePage;
        // Switching kinds decodes the pending bytes first, so bytes of one kind are never decoded
        // with the other's converter.
        if (kind != m_pendingKind)
            decodePending();
        m_pendingKind = kind;
        m_pending.append(b);
        return;
    }
    case Destination::FontTable:
    case Destination::FontName: {
        FontEntry* font = currentFont();
        if (!font)
            return;
        const bool untagged = top().destination == Destination::FontName;
        // Once a name is done, the rest of the entry's text is ignored.
        bool& done = untagged ? font->untaggedDone : font->nameDone;
        if (done)
            return;
        // Only a raw ';' ends the name; an escaped \'3b is kept as part of it.
        if (raw && b == ';') {
            flushFontName(*font);
            done = true;
            return;
        }
        QByteArray& pending = untagged ? font->pendingUntagged : font->pendingName;
        const QString& name = untagged ? font->untaggedName : font->name;
        // Characters beyond 256, counted as pending bytes plus decoded characters, are dropped.
        if (pending.size() + name.size() < kMaxFontNameLength)
            pending.append(b);
        return;
    }
    case Destination::ColorTable:
        // Each raw ';' closes one colour entry. An entry with no \red, \green or \blue becomes an
        // invalid QColor, meaning automatic, so \colortbl;\red255\green0\blue0; gives [automatic,
        // red].
        if (raw && b == ';') {
            if (int(m_colors.size()) < kMaxColors)
                m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        return;
    default:
        return;
    }
}

void Parser::character(char16_t c)
{
    if (m_overflowDepth > 0)
        return;
    switch (top().destination) {
    case Destination::Text:
        // Pending bytes are decoded first, so the character lands after them in the text.
        decodePending();
        m_text.append(QChar(c));
        return;
    case Destination::FontTable:
    case Destination::FontName:
        if (FontEntry* font = currentFont()) {
            // In a font name too, pending bytes are decoded before the character is appended, and
            // a finished name takes nothing more.
            flushFontName(*font);
            const bool untagged = top().destination == Destination::FontName;
            QString& name = untagged ? font->untaggedName : font->name;
            if (!(untagged ? font->untaggedDone : font->nameDone) && name.size() < kMaxFontNameLength)
                name.append(QChar(c));
        }
        return;
    default:
        return;
    }
}

void Parser::unicode(int value)
{
    // RTF writes \uN as a signed 16-bit number; some writers give the unsigned value instead.
    if (value < 0)
        value += 0x10000;
    if (value <= 0)
        return;
    // Values above 0xFFFF do not fit one UTF-16 unit and become U+FFFD.
    character(value <= 0xFFFF ? char16_t(value) : char16_t(QChar::ReplacementCharacter));
}

void Parser::skipBinary(bool hasParam, int param)
{
    // \bin without a number, or with a negative one, skips nothing.
    const qsizetype length = hasParam && param > 0 ? param : 0;
    // A length past the end of the data marks damage and moves the position to the end. run() then
    // stops and delivers the text read so far.
    if (length > m_size - m_pos) {
        damage(QStringLiteral("документ RTF обрывается внутри двоичных данных"));
        m_pos = m_size;
        return;
    }
    m_pos += length;
}

FontEntry* Parser::currentFont()
{
    // Null when no entry is being read, so callers outside the font table leave m_fonts alone.
    if (!m_hasCurrentFont)
        return nullptr;
    auto it = m_fonts.find(m_currentFont);
    return it == m_fonts.end() ? nullptr : &it->second;
}

void Parser::flushFontName(FontEntry& font)
{
    // The entry's \cpg wins when positive, then its \fcharset through forCharset, then the
    // document code page. Decoded text is cut so the name stays within 256 characters, and both
    // pending arrays are emptied.
    int codePage = font.codePage > 0 ? font.codePage : RtfCodePage::forCharset(font.charset);
    if (codePage == 0)
        codePage = m_codePage;
    const auto append = [codePage](QString& name, QByteArray& pending) {
        if (!pending.isEmpty())
            name.append(RtfCodePage::decode(codePage, pending).left(kMaxFontNameLength - name.size()));
        pending.clear();
    };
    append(font.name, font.pendingName);
    append(font.untaggedName, font.pendingUntagged);
}

QString Parser::familyOf(FontEntry& font)
{
    // A font name is one line of text: no tabs or line breaks, which a font table could not hold.
    const auto clean = [](const QString& raw) {
        QString name = sanitized(raw, false);
        name.remove(QLatin1Char('\t'));
        name.remove(QChar(QChar::LineSeparator));
        return name.trimmed();
    };
    // Bytes still pending are decoded first, so a name whose ';' never came still counts.
    flushFontName(font);
    // The untagged {\*\fname} name wins over the tagged one when any text is left after cleaning.
    QString family = clean(font.untaggedName);
    if (family.isEmpty())
        family = clean(font.name);
    // Windows names Cyrillic variants of its fonts "Arial CYR"; this system knows only "Arial".
    while (family.endsWith(QLatin1String(" CYR"))) {
        // Repeated suffixes are stripped as well: "X CYR CYR" becomes "X".
        family.chop(4);
        family = family.trimmed();
    }
    return family;
}

int Parser::codePageOf(int fontIndex)
{
    // Index -1 resolves to \deff. A font index missing from the table goes straight to the
    // document code page.
    auto it = m_fonts.find(fontIndex >= 0 ? fontIndex : m_defaultFont);
    if (it != m_fonts.end()) {
        if (it->second.codePage > 0)
            return it->second.codePage;
        if (const int codePage = RtfCodePage::forCharset(it->second.charset))
            return codePage;
    }
    return m_codePage;
}

void Parser::decodePending()
{
    if (m_pending.isEmpty())
        return;
    // The font used is the one current at decode time. Every style change and group boundary
    // therefore flushes first, or earlier bytes would take a later font's code page.
    if (m_pendingKind == PendingKind::Utf8)
        m_text.append(QString::fromUtf8(m_pending));
    else
        m_text.append(RtfCodePage::decode(codePageOf(top().chr.font), m_pending));
    m_pending.clear();
}

void Parser::flushText()
{
    if (m_stack.empty())
        return;
    decodePending();
    // Text that sanitizes to nothing produces no run and does not open a pending paragraph.
    if (m_text.isEmpty())
        return;
    const QString text = sanitized(m_text, false);
    m_text.clear();
    if (text.isEmpty())
        return;
    // A paragraph left pending by \par opens only now, when real text follows.
    beforeContent();
    m_sink.text(text, style());
}

void Parser::beforeContent()
{
    if (m_paragraphPending) {
        // The break carries the current style, which DocumentSink gives the new block as its
        // character format.
        m_sink.breakParagraph(style());
        m_paragraphPending = false;
    }
}

void Parser::paragraphMark()
{
    // beforeContent runs first, so two \par in a row leave an empty paragraph between them:
    // a\par\par b gives the blocks "a", "" and "b".
    flushText();
    beforeContent();
    m_sink.finishParagraph(top().para, style());
    m_paragraphPending = true;
}

void Parser::finishDocument(const GroupState& state)
{
    // The rich-edit control ends every document with \par; that mark closes the last paragraph rather
    // than opening an empty one, so a pending paragraph is dropped here.
    if (!m_paragraphPending)
        m_sink.finishParagraph(state.para, style());
}

const CharStyle& Parser::style()
{
    const CharProps& props = top().chr;
    // The style is resolved lazily and cached against the CharProps it came from.
    if (m_styleValid && props == m_styleProps)
        return m_style;
    CharStyle s;
    auto font = m_fonts.find(props.font >= 0 ? props.font : m_defaultFont);
    if (font != m_fonts.end())
        s.family = familyOf(font->second);
    s.halfPoints = props.effectiveHalfPoints();
    s.bold = props.bold;
    s.italic = props.italic;
    s.underline = props.underline;
    s.strike = props.strike;
    // Foreground index 0 is looked up like any other, so an automatic first entry stays automatic.
    // Background 0 always means no background.
    if (props.foreground >= 0 && props.foreground < int(m_colors.size()))
        s.foreground = m_colors[size_t(props.foreground)];
    if (props.background > 0 && props.background < int(m_colors.size()))
        s.background = m_colors[size_t(props.background)];
    s.vertical = props.vertical;
    m_style = s;
    m_styleProps = props;
    m_styleValid = true;
    return m_style;
}

qsizetype rtfStart(const QByteArray& data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    const QByteArrayView rest = QByteArrayView(data).sliced(i);
    return rest.startsWith("{\\rtf") || rest.startsWith("{\\urtf") ? i : -1;
}

QString plainTextOf(const QByteArray& data)
{
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Older catalogues keep plain comments in the Windows code page, newer text is UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any UTF-8 decoding error makes the whole text decode as Windows-1251 instead.
    if (utf8.hasError())
        text = RtfCodePage::decode(RtfCodePage::Cyrillic, bytes);
    return text;
}

QString normalizedPlainText(QString text)
{
    // CRLF is replaced before lone CR, so a Windows line end gives one newline, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return sanitized(text, true);
}

QString plainTextOfRtf(const QByteArray& data, bool rawUtf8)
{
    PlainTextSink sink;
    Parser parser(data, rawUtf8, sink);
    // Parse damage is not reported here; the text read before the problem is returned.
    parser.run();
    return sink.result();
}

} // namespace

bool RtfReader::read(const QByteArray& data, QTextDocument* document)
{
    if (rtfStart(data) < 0)
        return readPlainText(plainTextOf(data), document);
    // The parser receives any BOM and leading whitespace too; run() ignores them until the first
    // '{'.
    return readRtf(data, false, document);
}

bool RtfReader::read(const QString& text, QTextDocument* document)
{
    if (!looksLikeRtf(text))
        return readPlainText(text, document);
    // The QString is parsed as UTF-8 bytes. rawUtf8 makes its raw characters decode back as UTF-8,
    // while \'hh escapes still use the code page.
    return readRtf(text.toUtf8(), true, document);
}

bool RtfReader::readRtf(const QByteArray& data, bool rawUtf8, QTextDocument* document)
{
    m_status = Status::Ok;
    m_errorString.clear();
    if (!document) {
        m_status = Status::Damaged;
        m_errorString = QStringLiteral("нет документа для чтения");
        return false;
    }
    // Loading a comment is not an edit the user could undo.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    // Old content is cleared before loading, so it never mixes with the new text, even when
    // parsing fails.
    document->clear();
    DocumentSink sink(document);
    // One edit block groups all the sink's insertions into a single edit.
    sink.cursor().beginEditBlock();
    Parser parser(data, rawUtf8, sink);
    parser.run();
    sink.cursor().endEditBlock();
    // Damage still leaves the partial text in the document; only the status and the return value
    // report it.
    if (parser.damaged()) {
        m_status = Status::Damaged;
        m_errorString = parser.problem();
    }
    document->setUndoRedoEnabled(undo);
    // The freshly loaded text counts as the unmodified state.
    document->setModified(false);
    return m_status != Status::Damaged;
}

bool RtfReader::readPlainText(const QString& text, QTextDocument* document)
{
    // PlainText tells the caller no RTF was found. The text gets the same newline and character
    // cleanup as the plain-text export.
    m_status = Status::PlainText;
    m_errorString.clear();
    if (!document) {
        m_status = Status::Damaged;
        m_errorString = QStringLiteral("нет документа для чтения");
        return false;
    }
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->setPlainText(normalizedPlainText(text));
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    return true;
}

bool RtfReader::read(QIODevice* device, QTextDocument* document)
{
    if (!device || !device->isReadable()) {
        m_status = Status::Damaged;
        m_errorString = QStringLiteral("не удалось прочитать RTF");
        return false;
    }
    // At most MaxDeviceBytes are read. When more remain, that prefix is still loaded but the
    // status becomes Damaged.
    const QByteArray data = device->read(MaxDeviceBytes);
    const bool tooLarge = !device->atEnd();
    read(data, document);
    if (tooLarge) {
        m_status = Status::Damaged;
        m_errorString = QStringLiteral("RTF больше %1 байт").arg(MaxDeviceBytes);
    }
    return m_status != Status::Damaged;
}

QString RtfReader::toPlainText(const QByteArray& data)
{
    if (rtfStart(data) < 0)
        return normalizedPlainText(plainTextOf(data)).replace(QChar::Nbsp, QLatin1Char(' '));
    return plainTextOfRtf(data, false);
}

QString RtfReader::toPlainText(const QString& text)
{
    if (!looksLikeRtf(text))
        return normalizedPlainText(text).replace(QChar::Nbsp, QLatin1Char(' '));
    return plainTextOfRtf(text.toUtf8(), true);
}

bool RtfReader::looksLikeRtf(const QByteArray& data)
{
    return rtfStart(data) >= 0;
}

bool RtfReader::looksLikeRtf(const QString& text)
{
    // trimmed() drops whitespace but not U+FEFF, so a leading BOM is checked explicitly.
    // Whitespace between the BOM and '{' is not accepted.
    const QStringView trimmed = QStringView(text).trimmed();
    return trimmed.startsWith(QLatin1String("{\\rtf")) || trimmed.startsWith(QLatin1String("{\\urtf"))
        || trimmed.startsWith(QStringView(u"\uFEFF{\\rtf"));
}
