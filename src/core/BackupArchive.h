#pragma once
// The backup archive (*.kvb): the catalogue file and the picture, preset and template files of the
// data folder in one file that another installation can read.
//
// Layout: a bare concatenation of entries with no archive header or trailer. Each entry is a 264-byte
// header - one byte of name length (0..255), 255 bytes of name in Windows-1251 with "\" as separator
// and zero padding, the file's length as a signed 64-bit little-endian number - followed by one
// complete zlib stream (deflate level 9, 32 KB window, default memory level) of the file's bytes. The
// compressed length is not stored: the next entry starts right after the stream's Adler-32 trailer.
//
// Data flow: collectBackupFiles() lists what a backup holds, writeBackupArchive() streams those files
// into a device, unpackBackupArchive() streams an archive into a folder. A restore unpacks into a
// fresh staging folder, lets the caller check it, and then restoreFromStaging() swaps it in, so that a
// failed restore never leaves a half-replaced catalogue. Files are streamed in blocks, never read whole.
//
// Ownership: the caller owns every device and folder; nothing is kept between calls. Progress and
// cancelling go through a callback, which is where the window layer repaints; this code never touches
// a window. No exceptions leave these functions.

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace BackupArchive {

constexpr int HeaderSize = 264;
constexpr int MaxNameBytes = 255;
/// Size of the copy pieces of both directions.
constexpr int BlockSize = 102400;

enum class Status {
    Ok,
    Cancelled, ///< the progress callback asked to stop
    SourceFileError, ///< a listed file could not be opened or read, or its length changed meanwhile
    UnstorableName, ///< a listed file does not lie below the folder the archive is made from
    ArchiveWriteError, ///< the archive could not be created or written
    ArchiveReadError, ///< the archive could not be opened or read
    DamagedArchive, ///< truncated, bad header, bad zlib stream, or data that disagrees with the size
    UnsafeEntryName, ///< an entry name is absolute, has "..", or would leave the target folder
    TargetWriteError, ///< a folder or file in the target folder could not be created or written
    SwapFailed, ///< restoreFromStaging failed and put everything back: the data folder is unchanged
    SwapRollbackFailed, ///< restoreFromStaging failed and could not put everything back (see message)
};

struct Result
{
    Status status = Status::Ok;
    QString message; ///< English detail for logs and error details; windows show their own texts
    QString path; ///< the file or entry concerned, when there is one
    int fileCount = 0; ///< files written into the archive, or files restored from it
    QStringList skipped; ///< listed files left out of the archive: their names cannot be stored unchanged
    bool ok() const { return status == Status::Ok; }
};

/// Called with (done, total) after every block. Return false to cancel. For writing, done and total
/// count bytes of the listed files; for unpacking, bytes of the archive consumed and its length (0
/// when the device cannot tell its size).
using Progress = std::function<bool(qint64 done, qint64 total)>;

/// The percentage the backup progress bar shows: done * 100 / total rounded to the nearest whole
/// number, halves to even; a value above 99 or below 0 shows as 100, and so does a total of 0 (there
/// was nothing left to do).
int progressPercent(qint64 done, qint64 total);

/// Full paths of the files a backup of dataFolder holds, in archive order: the catalogue file (listed
/// even when missing, so that writing fails rather than producing a backup without a catalogue), then
/// the files directly in Images/, Images/Content/, Presets/ and Templates/. Within a folder the files
/// are sorted by name so that the same folder always gives the same archive. "temp/" and anything else
/// are left out; a missing folder contributes nothing.
QStringList collectBackupFiles(const QString& dataFolder);

/// Appends folder + name for every regular file directly in folder (hidden ones included; sub-folders,
/// pipes, sockets and devices left out), sorted by name. A trailing "/" is added to folder if missing.
void addFolderFiles(QStringList& list, const QString& folder);

/// Writes the archive of files to an open, writable device. Every file must lie below baseFolder (an
/// empty baseFolder means the current folder); its stored name is its path relative to baseFolder.
/// All names are checked before the first byte is written: a file outside baseFolder fails the whole
/// archive with UnstorableName. A file whose name holds "\" (the archive's separator), a character
/// Windows-1251 lacks, or more than 255 bytes is left out rather than stored under a changed or cut
/// name; the archive is written without it and Result::skipped lists it (message says why). On any
/// other failure the device holds an incomplete archive.
Result writeBackupArchive(const QString& baseFolder, const QStringList& files, QIODevice& archive,
                          const Progress& progress = {});

/// Writes the archive to a temporary file in archivePath's folder and renames it over archivePath only
/// when complete: after a failure or cancel an older archive of that name is left as it was.
Result writeBackupArchive(const QString& baseFolder, const QStringList& files, const QString& archivePath,
                          const Progress& progress = {});

/// Unpacks an archive from an open, readable device into targetFolder (created if missing). Entry names
/// are checked before anything is created for them: absolute names, drive letters, "." or "..", "/",
/// control characters, and paths through a symbolic link are refused. Each file is written to a
/// temporary file and renamed into place only when its stream inflated to exactly its stated size and
/// its Adler-32 matched, so the failing entry never leaves a partial file or replaces an existing one;
/// files of entries before a failure stay. Unpack into an empty staging folder and discard it on failure.
Result unpackBackupArchive(QIODevice& archive, const QString& targetFolder, const Progress& progress = {});

/// Unpacks the archive file archivePath into targetFolder.
Result unpackBackupArchive(const QString& archivePath, const QString& targetFolder, const Progress& progress = {});

/// Swaps the unpacked, checked catalogue in stagingFolder into dataFolder. The catalogue file, Images,
/// Presets and Templates are replaced whole (also when the staging folder lacks one of them). Anything
/// else the staging folder holds at its top level (temp\x.jpg of an archive, say) is merged: its files
/// replace files of the same name, and every other file of dataFolder (all of temp/, the user's own
/// files) is kept. Each current entry is first moved aside into stagingFolder, then the new one moved in;
/// only when all moves succeeded is stagingFolder, with the old entries, deleted. A merged folder that
/// meets a file or a symbolic link in dataFolder, or a merged file that meets a folder, fails before
/// anything is moved. On a failure the moves are undone (SwapFailed). Both folders must be on one file
/// system, since entries are renamed, never copied: put the staging folder beside or inside the data
/// folder. Create the empty folders the program expects (Presets, Images/Content, Templates) in the
/// staging folder before.
Result restoreFromStaging(const QString& stagingFolder, const QString& dataFolder);

} // namespace BackupArchive
