// Feeds arbitrary bytes to the RTF reader. Besides what AddressSanitizer and UndefinedBehaviorSanitizer
// catch, three properties are checked on every input, each a promise the rest of the program relies on:
// the plain text that search uses equals the text of the document the windows show; what the writer makes
// of a read document reads back to the same text; and a comment opened and saved twice does not change.
//
// Run: FuzzRtfReader -dict=fuzz/FuzzRtfReader.dict corpus-dir tests/data/rtf

#include "RtfReader.h"
#include "RtfWriter.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    QTextDocument document;
    RtfReader reader;
    reader.read(bytes, &document);
    const QString text = document.toPlainText();
    check(RtfReader::toPlainText(bytes) == text, "toPlainText equals the document's text");

    RtfWriter writer;
    const QByteArray written = writer.write(document);
    QTextDocument reread;
    check(reader.read(written, &reread), "the writer's output reads without damage");
    check(reread.toPlainText() == text, "the writer's output reads back to the same text");
    check(writer.write(reread) == written, "writing what was read gives the same RTF");

    // The same bytes arriving as a database string.
    QTextDocument fromString;
    reader.read(QString::fromLatin1(bytes), &fromString);
    return 0;
}
