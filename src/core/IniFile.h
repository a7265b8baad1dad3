#pragma once
// An INI text file in Windows-1251 with CR LF line ends, the layout the search presets have kept since
// the Windows version: "[Section]" lines, "Key=Value" lines, section and key names matched without
// regard to case. QSettings cannot write that code page, so the file is read and written here.
//
// The file is kept as its lines: a value that is set replaces its own line, a new key goes after the
// last key of its section, a new section goes at the end followed by one empty line. Every other line
// (keys the program does not know, comments, lines that are no INI at all) is written back as it was,
// so a program that writes a few keys never loses the rest of the file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class IniFile
{
public:
    /// Reads the file; a missing file reads as an empty one. Fails (with a message for the user) when
    /// the file exists but cannot be read, or is larger than maxBytes.
    bool load(const QString& path, qint64 maxBytes, QString* error = nullptr);
    /// Replaces the content with the lines of these bytes (Windows-1251).
    void parse(const QByteArray& bytes);

    /// The value of the first key of that name in the first section of that name, with the blanks
    /// around it and one pair of enclosing quotes removed. found tells a missing key from an empty value.
    QString value(const QString& section, const QString& key, bool* found = nullptr) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    /// Lines that are neither a section, a key with a value, a comment nor empty, or keys before the
    /// first section: "строка N: «text»" each, in file order.
    QStringList unreadableLines() const;

    /// The lines in Windows-1251, each ending in CR LF. lossless is cleared when a character had no
    /// byte in the code page.
    QByteArray toBytes(bool* lossless = nullptr) const;
    /// Writes the whole file at once (a failed write leaves the old file as it was).
    bool save(const QString& path, QString* error = nullptr) const;

private:
    enum class Kind { Empty, Section, Entry, Comment, Unreadable };
    struct Line
    {
        Kind kind = Kind::Empty;
        QString text; ///< the line as read or written
        QString name; ///< section name or key
        QString value; ///< value of an entry, unquoted
        int number = 0; ///< line number in the file as read, 0 for a line added since
    };
    static Line parseLine(const QString& text);
    /// Index of the section's header line, or -1.
    int findSection(const QString& section) const;
    /// Index of the key's line within the section that starts at header, or -1.
    int findEntry(int header, const QString& key) const;

    std::vector<Line> m_lines;
};
