#pragma once
// Windows-1251, the Cyrillic code page of files that travel between installations (backup archive
// entry names, search presets, RTF). The table is built in rather than taken from QStringConverter:
// Qt 6.4 knows this code page only when it was built with ICU, and the program's file formats must not
// depend on how Qt was built.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Cp1251 {

/// Encodes text; a character the code page lacks becomes "?" and clears *lossless (when given), so a
/// caller that stores names can refuse instead of saving a changed name. A surrogate pair counts as one
/// character. The one byte the code page leaves undefined, 0x98, stands for U+0098 both ways (as
/// Windows does), so every byte string survives a round trip.
QByteArray fromUnicode(QStringView text, bool* lossless = nullptr);

/// Decodes bytes; every byte has a character, so decoding never fails.
QString toUnicode(QByteArrayView bytes);

/// True when every character of text has a byte in the code page.
bool canEncode(QStringView text);

} // namespace Cp1251
