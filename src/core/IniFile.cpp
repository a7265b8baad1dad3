#include "IniFile.h"

#include "Cp1251.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString unquoted(const QString& value)
{
    // The profile functions of Windows drop one pair of enclosing quotes.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

bool IniFile::load(const QString& path, qint64 maxBytes, QString* error)
{
    m_lines.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (info.isDir())
        return fail(error, QStringLiteral("это папка, а не файл"));
    if (info.size() > maxBytes)
        return fail(error, QStringLiteral("файл слишком большой (%1 байт)").arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(error, file.errorString());
    if (bytes.size() > maxBytes)
        return fail(error, QStringLiteral("файл слишком большой"));
    parse(bytes);
    return true;
}

void IniFile::parse(const QByteArray& bytes)
{
    m_lines.clear();
    const QString text = Cp1251::toUnicode(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end closes the last line; it does not open an empty one.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    bool inSection = false;
    int number = 0;
    for (QString& raw : lines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        Line line = parseLine(raw);
        line.number = ++number;
        if (line.kind == Kind::Section)
            inSection = true;
        else if (line.kind == Kind::Entry && !inSection)
            line.kind = Kind::Unreadable; // a key of no section can never be read
        m_lines.push_back(line);
    }
}

IniFile::Line IniFile::parseLine(const QString& text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        line.kind = Kind::Empty;
    } else if (trimmed.startsWith(QLatin1Char('['))) {
        // As Windows reads it: the name runs to the closing bracket, or to the end of the line.
        const int close = trimmed.indexOf(QLatin1Char(']'));
        line.kind = Kind::Section;
        line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
        line.kind = Kind::Comment;
    } else {
        const int equals = trimmed.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? QString() : trimmed.left(equals).trimmed();
        if (key.isEmpty()) {
            line.kind = Kind::Unreadable;
        } else {
            line.kind = Kind::Entry;
            line.name = key;
            line.value = unquoted(trimmed.mid(equals + 1).trimmed());
        }
    }
    return line;
}

int IniFile::findSection(const QString& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && m_lines[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int IniFile::findEntry(int header, const QString& key) const
{
    for (size_t i = size_t(header) + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
        if (m_lines[i].kind == Kind::Entry && m_lines[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key, bool* found) const
{
    const int header = findSection(section);
    const int entry = header < 0 ? -1 : findEntry(header, key);
    if (found)
        *found = entry >= 0;
    return entry < 0 ? QString() : m_lines[size_t(entry)].value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const int header = findSection(section);
    if (header < 0) {
        if (!m_lines.empty() && m_lines.back().kind != Kind::Empty)
            m_lines.push_back(Line {});
        m_lines.push_back(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(parseLine(key + QLatin1Char('=') + value));
        m_lines.push_back(Line {});
        return;
    }
    const int entry = findEntry(header, key);
    if (entry >= 0) {
        Line& line = m_lines[size_t(entry)];
        line = parseLine(line.name + QLatin1Char('=') + value);
        return;
    }
    // After the section's last line that is not empty, so that the empty line before the next
    // section stays where it is.
    size_t at = size_t(header) + 1;
    for (size_t i = at; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
        if (m_lines[i].kind != Kind::Empty)
            at = i + 1;
    }
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(at), parseLine(key + QLatin1Char('=') + value));
}

QStringList IniFile::unreadableLines() const
{
    QStringList out;
    for (const Line& line : m_lines) {
        if (line.kind != Kind::Unreadable || line.number == 0)
            continue;
        // The line may be any bytes at all; what the message shows of it stays printable.
        QString shown = line.text.trimmed().left(60);
        for (QChar& c : shown) {
            if (c.category() == QChar::Other_Control)
                c = QChar(0xFFFD);
        }
        out << QStringLiteral("строка %1: «%2»").arg(line.number).arg(shown);
    }
    return out;
}

QByteArray IniFile::toBytes(bool* lossless) const
{
    QString text;
    for (const Line& line : m_lines)
        text += line.text + QStringLiteral("\r\n");
    return Cp1251::fromUnicode(text, lossless);
}

bool IniFile::save(const QString& path, QString* error) const
{
    bool lossless = true;
    const QByteArray bytes = toBytes(&lossless);
    if (!lossless)
        return fail(error, QStringLiteral("текст содержит символы, которых нет в кодировке Windows-1251"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(error, file.errorString());
    return true;
}
