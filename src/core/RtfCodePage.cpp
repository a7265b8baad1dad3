/*
 * Converts text between the Windows code pages an RTF file names and Unicode. forCharset turns an
 * \fcharset number into a code page, decode picks a converter for that code page, and
 * encodeCyrillic maps one UTF-16 unit back to a Windows-1251 byte. Windows-1251 and Windows-1252
 * are converted without QStringDecoder. Other code pages go through QStringDecoder under the names
 * decoderName gives. Anything the decoder cannot handle falls back to Windows-1251.
 */
#include "RtfCodePage.h"

#include "Cp1251.h"

#include <QStringDecoder>

#include <array>

namespace {

// Windows-1252 differs from Latin-1 in 0x80..0x9F only.
constexpr std::array<char16_t, 32> kWesternLow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The five bytes Windows-1252 leaves undefined map to the C1 controls of the same value, as Windows
// converts them, so that no byte is lost.
QString decodeWestern(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F are looked up in kWesternLow at b - 0x80, so 0x85 reads entry 5. Every
        // other byte is its own code point, as in Latin-1.
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kWesternLow[b - 0x80] : char16_t(b)));
    }
    return out;
}

// The names ICU (through QStringDecoder) knows the Windows code pages by.
QByteArray decoderName(int codePage)
{
    // decode asks QStringDecoder::isValid whether a name is known, so a wrong name here only leads
    // to the Windows-1251 fallback.
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 866:
        return "IBM866";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 28591:
        return "ISO-8859-1";
    case 28595:
        return "ISO-8859-5";
    case 65001:
        return "UTF-8";
    default:
        // Unlisted numbers become "windows-N": 1253 gives "windows-1253".
        return "windows-" + QByteArray::number(codePage);
    }
}

} // namespace

int RtfCodePage::forCharset(int charset)
{
    // Charsets 0 and 2 both give Windows-1252, and 204 gives Windows-1251. Unlisted values, -1
    // included, give 0, and callers then use the document's code page.
    switch (charset) {
    case 0: // ANSI
    case 2: // Symbol fonts: their bytes are glyph numbers; Western shows them best
        return Western;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return Cyrillic;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

QString RtfCodePage::decode(int codePage, const QByteArray& bytes)
{
    if (codePage == Cyrillic)
        return Cp1251::toUnicode(bytes);
    if (codePage == Western)
        return decodeWestern(bytes);
    // Only 1..99999 are tried with QStringDecoder. Zero, negative and larger numbers, and names
    // the decoder does not know, fall through to Windows-1251.
    if (codePage > 0 && codePage < 100000) {
        QStringDecoder decoder(decoderName(codePage).constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return Cp1251::toUnicode(bytes);
}

int RtfCodePage::encodeCyrillic(char16_t unit)
{
    // ASCII units map to themselves without a lookup.
    if (unit < 0x80)
        return unit;
    const QChar c(unit);
    bool lossless = false;
    const QByteArray bytes = Cp1251::fromUnicode(QStringView(&c, 1), &lossless);
    // A unit is accepted only when Cp1251 reports a lossless conversion to exactly one byte.
    return lossless && bytes.size() == 1 ? static_cast<unsigned char>(bytes.at(0)) : -1;
}
