#pragma once
// Reads the RTF of comments and comment templates into a QTextDocument. The RTF comes from this program's
// own RtfWriter and from the Windows rich-edit control (catalogues made by the Windows version), which
// writes Cyrillic as \'hh bytes of code page 1251 and other characters as \uN. What the rich-text editor
// can show is kept: fonts, sizes, bold, italic, underline, strike-out, text and highlight colours,
// alignment and indents of paragraphs; pictures, objects, headers and unknown destinations are skipped.
//
// Damaged input never stops a comment from showing: the reader keeps what it could read and says that
// the input was damaged. Work and memory stay proportional to the input: groups are tracked on an
// explicit stack with a depth limit, \bin data is skipped in place, tables are capped.
//
// Text that is not RTF at all (older catalogues hold some plain comments) is shown as plain text.

#include <QByteArray>
#include <QString>

class QIODevice;
class QTextDocument;

class RtfReader
{
public:
    enum class Status {
        Ok, ///< well-formed RTF
        PlainText, ///< the input was not RTF and was read as plain text (empty input included)
        Damaged, ///< RTF with faults (truncated, unbalanced, too deep, unreadable device); partly read
    };

    /// Groups nested deeper than this are skipped as a whole; real documents nest a few dozen deep.
    static constexpr int MaxGroupDepth = 256;
    /// A device is read up to this many bytes; a comment or template is far smaller.
    static constexpr qint64 MaxDeviceBytes = 64 * 1024 * 1024;

    /// Replaces the contents of document with the RTF in data. Bytes above 0x7F outside \'hh escapes
    /// are taken in the document's code page. Returns false when the input was damaged; the document
    /// then holds what could be read and errorString() says what was wrong.
    bool read(const QByteArray& data, QTextDocument* document);
    /// As above for RTF held as text (a database column); characters above 0x7F are taken as they are.
    bool read(const QString& text, QTextDocument* document);
    /// As above for the whole contents of an open device.
    bool read(QIODevice* device, QTextDocument* document);

    Status status() const { return m_status; }
    QString errorString() const { return m_errorString; }

    /// The plain text of RTF (or of plain text), paragraphs and line breaks as "\n", without building a
    /// document; the same text as QTextDocument::toPlainText() of the document read() builds.
    static QString toPlainText(const QByteArray& data);
    static QString toPlainText(const QString& text);

    /// Whether data starts (after white space) as an RTF document does.
    static bool looksLikeRtf(const QByteArray& data);
    static bool looksLikeRtf(const QString& text);

private:
    bool readRtf(const QByteArray& data, bool rawUtf8, QTextDocument* document);
    bool readPlainText(const QString& text, QTextDocument* document);

    Status m_status = Status::Ok;
    QString m_errorString;
};
