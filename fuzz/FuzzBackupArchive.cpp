// Feeds arbitrary bytes to the backup archive reader as an archive, unpacking into a fresh folder. Besides
// what AddressSanitizer and UndefinedBehaviorSanitizer catch, three properties are checked on every input:
// nothing is written outside the target folder; no ".partial" file of an entry is left behind, whatever
// the outcome; and an archive that unpacks cleanly, written again from what it unpacked to, unpacks to
// the same files.
//
// Run: FuzzBackupArchive -dict=fuzz/FuzzBackupArchive.dict corpus-dir fuzz/corpus/backup

#include "BackupArchive.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void check(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Every entry below folder (links not followed), files with their bytes, folders with a marker.
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray content = "<folder>";
        if (info.isSymLink()) {
            content = "<link>";
        } else if (info.isFile()) {
            QFile file(path);
            content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        entries.insert(QDir(folder).relativeFilePath(path), content);
    }
    return entries;
}

QStringList files(const QString& folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list.append(it.next());
    list.sort();
    return list;
}

std::unique_ptr<QTemporaryDir> g_root;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!g_root)
        g_root = std::make_unique<QTemporaryDir>();
    const QString root = g_root->path();
    const QString target = root + QStringLiteral("/data");
    const QString again = root + QStringLiteral("/again");
    QDir(target).removeRecursively();
    QDir(again).removeRecursively();

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    const BackupArchive::Result result = BackupArchive::unpackBackupArchive(archive, target);

    const QStringList besideTarget
        = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    check(besideTarget.isEmpty() || besideTarget == QStringList { QStringLiteral("data") },
          "nothing is written outside the target folder");
    const QMap<QString, QByteArray> unpacked = tree(target);
    for (auto it = unpacked.cbegin(); it != unpacked.cend(); ++it)
        check(!it.key().endsWith(QLatin1String(".partial")), "no partial file is left behind");

    if (result.ok()) {
        QBuffer rewritten;
        rewritten.open(QIODevice::WriteOnly);
        const BackupArchive::Result written = BackupArchive::writeBackupArchive(target, files(target), rewritten);
        check(written.ok() && written.skipped.isEmpty(), "what an archive unpacked to can be archived again");
        rewritten.close();
        rewritten.open(QIODevice::ReadOnly);
        check(BackupArchive::unpackBackupArchive(rewritten, again).ok(), "the rewritten archive unpacks");
        QMap<QString, QByteArray> filesOnly;
        for (auto it = unpacked.cbegin(); it != unpacked.cend(); ++it) {
            if (it.value() != "<folder>")
                filesOnly.insert(it.key(), it.value());
        }
        QMap<QString, QByteArray> againFiles;
        const QMap<QString, QByteArray> againTree = tree(again);
        for (auto it = againTree.cbegin(); it != againTree.cend(); ++it) {
            if (it.value() != "<folder>")
                againFiles.insert(it.key(), it.value());
        }
        check(againFiles == filesOnly, "a rewritten archive unpacks to the same files");
    }
    return 0;
}
