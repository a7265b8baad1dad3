#pragma once
// Writes a QTextDocument as RTF in the form the Windows rich-edit control writes it, so that comments and
// comment templates stay readable by the Windows version of the program: code page 1251 with Cyrillic as
// \'hh bytes, every other character as \uN? (a signed 16-bit N, surrogate pairs as two), a font table, a
// colour table, CR LF after every paragraph and one more CR LF after the closing brace.
//
// Kept: font family, size, bold, italic, underline, strike-out, super- and subscript, text and
// highlight colours, paragraph alignment and indents. List items are written with their bullet or number
// as text and with a paragraph-numbering description for word processors; pictures are left out.

#include <QByteArray>
#include <QString>

class QIODevice;
class QTextDocument;

class RtfWriter
{
public:
    /// The RTF of document; never fails.
    QByteArray write(const QTextDocument& document);
    /// Writes the RTF of document to an open device; false when the device did not take all of it.
    bool write(const QTextDocument& document, QIODevice* device);
    /// Writes the RTF of document to a file, replacing it; false when the file cannot be written.
    bool writeFile(const QTextDocument& document, const QString& path);

    QString errorString() const { return m_errorString; }

    /// The RTF of document as text, for the Comment columns of the catalogue (RTF is plain ASCII).
    static QString toRtfText(const QTextDocument& document);

private:
    QString m_errorString;
};
