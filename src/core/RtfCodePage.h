#pragma once
// Code pages of RTF text. Windows-1251 (the Russian Windows code page, the default of every catalogue,
// from Cp1251) and Windows-1252 (the code page of \fcharset0 fonts) are built in, so that reading and
// writing comments never depends on which converters the Qt build carries; any other code page an RTF
// file declares is decoded through QStringDecoder when the Qt build knows it, and as Windows-1251
// otherwise.

#include <QByteArray>
#include <QString>

class RtfCodePage
{
public:
    static constexpr int Cyrillic = 1251;
    static constexpr int Western = 1252;

    /// The code page of an RTF \fcharset value, or 0 when the charset names none (0 for "default").
    static int forCharset(int charset);

    /// Decodes bytes of the code page; a byte the code page lacks becomes U+FFFD, never dropped.
    static QString decode(int codePage, const QByteArray& bytes);

    /// The Windows-1251 byte of a UTF-16 unit, or -1 when Windows-1251 has no such character.
    static int encodeCyrillic(char16_t unit);
};
