/*
 * Builds copies of a catalogue data folder (the catalogue file, Images, Presets and optionally
 * Templates) in a staging folder and puts them in place. Each public call first fills a Plan with
 * the folders to create, the files to copy and a byte total for progress; execute() then creates
 * the folders, snapshots the catalogue through the SQLite backup API when the plan names one, and
 * copies the other files block by block. saveCopy stages inside the target folder and merges the
 * staging folder into it, undoing every rename on failure. stageCopy fills a staging folder from
 * the current data folder and a source folder; completeStaging, verifyStagedCatalogue and swapIn
 * take that folder. A progress callback that returns false cancels any copy.
 */
#include "CatalogueCopy.h"

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace CatalogueCopy {

namespace {

    // Stores message only when a pointer was given and always returns false, so callers can write
    // "return fail(...)".
    bool fail(QString* error, const QString& message)
    {
        if (error)
            *error = message;
        return false;
    }

    // An empty folder means the working directory. cleanPath folds "." and ".." parts and doubled
    // slashes, so two spellings of one folder compare equal in saveCopy's containment check.
    QString cleanAbsolute(const QString& folder)
    {
        return QDir::cleanPath(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath());
    }

    // QFileInfo::exists follows links and is false for a dangling one, yet its name is still taken
    // in the folder; isSymLink covers that case.
    bool entryExists(const QString& path)
    {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    }

    // A link to a folder does not count, so completeStaging fails on a staged path that is a link.
    bool isRealFolder(const QString& path)
    {
        const QFileInfo info(path);
        return info.isDir() && !info.isSymLink();
    }

    /// Files to copy and folders to create, in order; a later file of the same destination wins.
    struct Plan
    {
        struct File
        {
            QString from;
            QString to;
        };
        std::vector<File> files;
        QStringList folders;
        // Bytes of every planned file, the second argument of each progress call; saveCopy also
        // adds the catalogue's size here.
        qint64 total = 0;
        /// The catalogue file, copied through the engine before the files (see snapshotCatalogue).
        File catalogue;

        // Only appends: a destination planned twice is copied twice, and the later copy overwrites
        // the earlier one because copyFile truncates.
        void addFile(const QString& from, const QString& to, qint64 size)
        {
            files.push_back({ from, to });
            total += size;
        }
    };

    /// Takes a path relative to the folder being planned ("a.jpg", "Content/b.jpg").
    using Keep = std::function<bool(const QString& relative)>;

    // Everything below from, as the same relative paths below to. Sub-folders that are symbolic links
    // are not descended into: one pointing upwards would never end.
    void planTree(Plan& plan, const QString& from, const QString& to, const Keep& keep = {},
                  const QString& relativePrefix = QString())
    {
        // Planned even when from is empty or unreadable, so the destination folder exists after
        // execute().
        plan.folders.append(to);
        // Name order makes the copy order, and so which of two files for one destination wins, the
        // same on every run.
        const QFileInfoList entries = QDir(from).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString relative = relativePrefix + entry.fileName();
            if (entry.isDir()) {
                if (!entry.isSymLink())
                    planTree(plan, entry.filePath(), to + QLatin1Char('/') + entry.fileName(), keep,
                             relative + QLatin1Char('/'));
            } else if (entry.isFile() && (!keep || keep(relative))) {
                // Only regular files, or links to them, whose target bytes are copied; sockets,
                // devices and dangling links fail isFile and are skipped.
                plan.addFile(entry.filePath(), to + QLatin1Char('/') + entry.fileName(), entry.size());
            }
        }
    }

    // The regular files directly in from whose names end with suffix (any letter case, as the
    // Windows wildcard matched them).
    void planFiles(Plan& plan, const QString& from, const QString& to, const QString& suffix)
    {
        plan.folders.append(to);
        const QFileInfoList entries
            = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // Case-insensitive: "LETTER.RTF" matches ".rtf".
            if (entry.isFile() && entry.fileName().endsWith(suffix, Qt::CaseInsensitive))
                plan.addFile(entry.filePath(), to + QLatin1Char('/') + entry.fileName(), entry.size());
        }
    }

    // buffer is shared by every file of a plan, and done carries on across files, so progress
    // reports bytes of the whole plan rather than of this file. Progress is asked after every
    // block.
    bool copyFile(const QString& from, const QString& to, std::vector<char>& buffer, qint64& done, qint64 total,
                  const Progress& progress, QString* error)
    {
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("Не удалось открыть %1: %2").arg(from, in.errorString()));
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(error, QStringLiteral("Не удалось создать %1: %2").arg(to, out.errorString()));
        for (;;) {
            const qint64 n = in.read(buffer.data(), qint64(buffer.size()));
            if (n < 0)
                return fail(error, QStringLiteral("Не удалось прочитать %1: %2").arg(from, in.errorString()));
            // A read of zero bytes is end of file.
            if (n == 0)
                break;
            // A short write counts as a failure.
            if (out.write(buffer.data(), n) != n)
                return fail(error, QStringLiteral("Не удалось записать %1: %2").arg(to, out.errorString()));
            done += n;
            if (progress && !progress(done, total))
                return fail(error, QStringLiteral("Копирование прервано"));
        }
        // Flushing here reports a write error; the QFile destructor would close the file without
        // reporting one.
        if (!out.flush())
            return fail(error, QStringLiteral("Не удалось записать %1: %2").arg(to, out.errorString()));
        return true;
    }

    // Puts what was written on the disk before it is renamed into place: a crash after the rename must
    // not leave empty files where the old ones were. One call for the file system, not one per file.
    void syncFileSystem(const QString& folder)
    {
        // syncfs needs a descriptor on the file system, so the folder itself is opened. A folder
        // that cannot be opened is silently not synced.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        ::syncfs(fd);
        ::close(fd);
    }

    // Copies the catalogue file through the engine rather than byte by byte: the file may be open and
    // hold its latest commits in the write-ahead log beside it, which a plain copy would leave out.
    // The engine copies one consistent state of file and log, and the copy is a single file.
    bool snapshotCatalogue(const Plan::File& file, qint64& done, qint64 total, const Progress& progress, QString* error)
    {
        // Both handles start null and sqlite3_close_v2 accepts null, so closeBoth can run at any
        // failure point.
        sqlite3* source = nullptr;
        sqlite3* copy = nullptr;
        auto closeBoth = [&] {
            sqlite3_close_v2(copy);
            sqlite3_close_v2(source);
        };
        // The message is read from db before closeBoth, which would discard it.
        auto engineFailure = [&](sqlite3* db, const QString& what) {
            const QString message = QStringLiteral("%1: %2").arg(what, Database::failureText(db));
            closeBoth();
            return fail(error, message);
        };
        // Read-only: the copy must not change the journal mode or anything else of the live file.
        if (sqlite3_open_v2(QFile::encodeName(file.from).constData(), &source, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK)
            return engineFailure(source, QStringLiteral("Не удалось открыть %1").arg(file.from));
        // Waits up to 5000 ms on a lock held by another connection before a call reports busy.
        sqlite3_busy_timeout(source, 5000);
        if (sqlite3_open_v2(QFile::encodeName(file.to).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            return engineFailure(copy, QStringLiteral("Не удалось создать %1").arg(file.to));

        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        if (!backup)
            return engineFailure(copy, QStringLiteral("Не удалось скопировать %1").arg(file.from));
        // Progress is estimated from the share of pages copied. Example: a 4 000 000-byte file of
        // 1000 pages with 750 left gives done = startDone + 4 000 000 × 250 / 1000 = startDone + 1
        // 000 000.
        const qint64 startDone = done;
        const qint64 fileSize = QFileInfo(file.from).size();
        int rc = SQLITE_OK;
        bool cancelled = false;
        int busyWaits = 0;
        // Steps continue while they return SQLITE_OK; SQLITE_BUSY or SQLITE_LOCKED is retried at
        // most 249 times, 20 ms apart. SQLITE_DONE or any other code ends the loop.
        while (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busyWaits < 250)) {
            // 256 pages per step; between steps the backup holds no read lock on the source, and
            // if another connection writes the source meanwhile, the engine restarts the backup.
            rc = sqlite3_backup_step(backup, 256);
            const int pages = sqlite3_backup_pagecount(backup);
            const int left = sqlite3_backup_remaining(backup);
            // pages is 0 before the first step knows the size; the guard avoids dividing by it.
            done = startDone + (pages > 0 ? fileSize * (pages - left) / pages : 0);
            if (progress && !progress(done, total)) {
                cancelled = true;
                break;
            }
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(20);
        }
        // Always finished, on cancel and on error too, so the backup object is released before the
        // handles close. Success is judged from the last step's code.
        sqlite3_backup_finish(backup);
        if (cancelled) {
            closeBoth();
            return fail(error, QStringLiteral("Копирование прервано"));
        }
        // Only SQLITE_DONE means every page arrived; busy codes left after the retries fail here
        // too.
        if (rc != SQLITE_DONE)
            return engineFailure(copy, QStringLiteral("Не удалось скопировать %1").arg(file.from));
        // The pages came with the live file's journal mode; the copy is to be a file of its own.
        char* message = nullptr;
        if (sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message) != SQLITE_OK) {
            // Prefers the message sqlite3_exec returned, with the handle's extended code; without
            // one the handle's own text is used.
            const QString why = message
                ? Database::failureText(sqlite3_extended_errcode(copy), QString::fromUtf8(message))
                : Database::failureText(copy);
            sqlite3_free(message);
            closeBoth();
            return fail(error, QStringLiteral("Не удалось завершить %1: %2").arg(file.to, why));
        }
        closeBoth();
        // Set to the exact size rather than the last estimate, so rounding in the estimate does
        // not add up across the plan.
        done = startDone + fileSize;
        return true;
    }

    // Folders come first, so every file's parent exists; mkpath also makes parents that appear
    // later in the list.
    bool execute(const Plan& plan, const Progress& progress, QString* error)
    {
        for (const QString& folder : plan.folders) {
            if (!QDir().mkpath(folder))
                return fail(error, QStringLiteral("Не удалось создать папку %1").arg(folder));
        }
        std::vector<char> buffer(static_cast<size_t>(BackupArchive::BlockSize));
        qint64 done = 0;
        // An empty from means no snapshot: stageCopy plans the catalogue as an ordinary file.
        if (!plan.catalogue.from.isEmpty() && !snapshotCatalogue(plan.catalogue, done, plan.total, progress, error))
            return false;
        for (const Plan::File& file : plan.files) {
            if (!copyFile(file.from, file.to, buffer, done, plan.total, progress, error))
                return false;
        }
        // A last report at exactly total, so a listener sees completion even when file sizes
        // changed while copying.
        if (progress && !progress(plan.total, plan.total))
            return fail(error, QStringLiteral("Копирование прервано"));
        return true;
    }

    bool isJpeg(const QString& name)
    {
        // ".jpeg" is not matched.
        return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    }

    // Relative paths of the folders (parents first) and files below root, leaving out skip.
    void listTree(const QString& root, const QString& relativePrefix, const QString& skip, QStringList& folders,
                  QStringList& files)
    {
        // With an empty relativePrefix this lists root itself.
        const QFileInfoList entries
            = QDir(root + QLatin1Char('/') + relativePrefix)
                  .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString relative = relativePrefix + entry.fileName();
            // skip is compared with the whole relative path, so only the top-level ".replaced"
            // folder is left out.
            if (relative == skip)
                continue;
            // A link to a folder is listed as a file, so it is moved as a link by the renames
            // below.
            if (entry.isDir() && !entry.isSymLink()) {
                folders.append(relative);
                listTree(root, relative + QLatin1Char('/'), skip, folders, files);
            } else {
                files.append(relative);
            }
        }
    }

    // Moves the staged copy into target. A file of the same name there is first moved aside into the
    // staging folder, so that every step can be undone; nothing is moved before every destination was
    // checked for a clash between a file and a folder.
    bool mergeIntoTarget(const QString& staging, const QString& target, QString* error, bool* keepStaging)
    {
        // staging lies inside target when saveCopy calls this, so every rename stays on one file
        // system.
        const QString aside = staging + QStringLiteral("/.replaced");
        QStringList folders;
        QStringList files;
        listTree(staging, QString(), QStringLiteral(".replaced"), folders, files);
        // The catalogue file last: until it arrives, the target does not hold a new copy.
        if (files.removeOne(Catalogue::DatabaseFileName))
            files.append(Catalogue::DatabaseFileName);

        // Checks run before any move: a folder of the copy whose place in target holds a file or a
        // link fails with nothing changed.
        for (const QString& folder : std::as_const(folders)) {
            const QFileInfo existing(target + QLatin1Char('/') + folder);
            if ((existing.exists() || existing.isSymLink()) && !existing.isDir())
                return fail(error, QStringLiteral("%1 существует и не является папкой").arg(existing.filePath()));
        }
        for (const QString& file : std::as_const(files)) {
            if (isRealFolder(target + QLatin1Char('/') + file))
                return fail(error, QStringLiteral("%1 является папкой").arg(target + QLatin1Char('/') + file));
        }

        struct Move
        {
            QString from;
            QString to;
        };
        // Every completed rename is recorded; undo reverses them newest first, then removes
        // created folders deepest first. rmdir only removes empty folders.
        std::vector<Move> moves;
        QStringList createdFolders;
        // Files of the target that cannot be put back stay in the staging folder, which is then kept.
        auto undo = [&] {
            for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
                // A rename that cannot be undone leaves the target's original file in staging, so
                // keepStaging tells the caller not to delete it.
                if (!QDir().rename(it->to, it->from))
                    *keepStaging = true;
            }
            for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
                QDir().rmdir(*it);
        };
        auto undoneFailure = [&](const QString& message) {
            undo();
            return fail(error,
                        *keepStaging ? message + QStringLiteral("; заменённые файлы оставлены в ") + aside : message);
        };
        auto move = [&](const QString& from, const QString& to) {
            if (!QDir().rename(from, to))
                return false;
            moves.push_back({ from, to });
            return true;
        };

        // folders lists parents before children, so mkdir of one level is enough; folders already
        // in target are reused.
        for (const QString& folder : std::as_const(folders)) {
            const QString path = target + QLatin1Char('/') + folder;
            if (QFileInfo(path).isDir())
                continue;
            if (!QDir().mkdir(path))
                return undoneFailure(QStringLiteral("Не удалось создать папку %1").arg(path));
            createdFolders.append(path);
        }
        for (const QString& file : std::as_const(files)) {
            const QString current = target + QLatin1Char('/') + file;
            // An existing file or dangling link is moved to the same relative path below
            // ".replaced" before the copy takes its place.
            if (entryExists(current)) {
                const QString away = aside + QLatin1Char('/') + file;
                if (!QDir().mkpath(QFileInfo(away).absolutePath()) || !move(current, away))
                    return undoneFailure(QStringLiteral("Не удалось заменить %1").arg(current));
            }
            if (!move(staging + QLatin1Char('/') + file, current))
                return undoneFailure(QStringLiteral("Не удалось поставить копию %1 на место").arg(file));
        }
        // On success the replaced files are still below ".replaced" and go when saveCopy deletes
        // the staging folder.
        return true;
    }

} // namespace

// Returns an empty string on failure. QTemporaryDir replaces the XXXXXX with random characters;
// autoRemove is off so the folder outlives this call and the caller must delete it.
QString createStagingFolder(const QString& parentFolder, QString* error)
{
    const QString parent = cleanAbsolute(parentFolder);
    if (!QDir().mkpath(parent)) {
        fail(error, QStringLiteral("Не удалось создать папку %1").arg(parent));
        return {};
    }
    QTemporaryDir staging(parent + QStringLiteral("/.diskarium-staging-XXXXXX"));
    if (!staging.isValid()) {
        fail(error,
             QStringLiteral("Не удалось создать промежуточную папку в %1: %2").arg(parent, staging.errorString()));
        return {};
    }
    staging.setAutoRemove(false);
    return staging.path();
}

bool saveCopy(const QString& dataFolder, const QString& targetFolder, bool withTemplates, const Progress& progress,
              QString* error)
{
    const QString data = cleanAbsolute(dataFolder);
    const QString target = cleanAbsolute(targetFolder);
    // Into the data folder itself the copy would replace the open catalogue file under the engine's
    // feet; into a folder inside it the Images tree would copy into itself.
    if (target == data || target.startsWith(data + QLatin1Char('/')))
        return fail(error, QStringLiteral("Папка назначения совпадает с папкой данных или лежит внутри неё"));
    const QString database = data + QLatin1Char('/') + Catalogue::DatabaseFileName;
    if (!QFileInfo(database).isFile())
        return fail(error, QStringLiteral("%1 не существует").arg(database));

    // The staging folder is created inside target, which keeps the merge's renames on one file
    // system.
    const QString staging = createStagingFolder(target, error);
    if (staging.isEmpty())
        return false;

    Plan plan;
    // The catalogue is snapshotted rather than copied, so it is not in files; its size is added to
    // total by hand.
    plan.catalogue = { database, staging + QLatin1Char('/') + Catalogue::DatabaseFileName };
    plan.total += QFileInfo(database).size();
    QStringList folders { QStringLiteral("Images"), QStringLiteral("Presets") };
    if (withTemplates)
        folders.append(QStringLiteral("Templates"));
    for (const QString& folder : std::as_const(folders)) {
        const QString from = data + QLatin1Char('/') + folder;
        // A missing source folder still appears in the copy, empty.
        if (QFileInfo(from).isDir())
            planTree(plan, from, staging + QLatin1Char('/') + folder);
        else
            plan.folders.append(staging + QLatin1Char('/') + folder);
    }
    // Images/Content is always created, even when the data folder has no Images.
    plan.folders.append(staging + QStringLiteral("/Images/Content"));

    bool ok = execute(plan, progress, error);
    bool keepStaging = false;
    if (ok) {
        // Synced before the renames, so a crash after them cannot leave empty files in the target.
        syncFileSystem(staging);
        ok = mergeIntoTarget(staging, target, error, &keepStaging);
    }
    // The staging folder is deleted on success and failure alike, unless undo left target files in
    // it.
    if (!keepStaging)
        deleteFolderTree(staging);
    return ok;
}

// The current data folder's files are planned before the source's, so a source file of the same
// path overwrites the current one. The catalogue is copied as a plain file, not through
// snapshotCatalogue.
bool stageCopy(const QString& sourceFolder, const QString& dataFolder, TemplatesChoice templates,
               const QString& stagingFolder, const Progress& progress, QString* error)
{
    const QString source = cleanAbsolute(sourceFolder);
    const QString data = cleanAbsolute(dataFolder);
    const QString staging = cleanAbsolute(stagingFolder);
    const QString database = source + QLatin1Char('/') + Catalogue::DatabaseFileName;
    if (!QFileInfo(database).isFile())
        return fail(error, QStringLiteral("%1 не существует").arg(database));
    if (!QFileInfo(source + QStringLiteral("/Images")).isDir())
        return fail(error, QStringLiteral("В %1 нет папки Images").arg(source));

    Plan plan;
    plan.addFile(database, staging + QLatin1Char('/') + Catalogue::DatabaseFileName, QFileInfo(database).size());

    const QString currentImages = data + QStringLiteral("/Images");
    if (QFileInfo(currentImages).isDir()) {
        // Drops the current pictures, JPEG files directly in Images or in Images/Content, and
        // keeps everything else. Example: "a.jpg" and "Content/b.JPG" are dropped;
        // "Content/x/c.jpg" and "notes.txt" are kept.
        planTree(plan, currentImages, staging + QStringLiteral("/Images"), [](const QString& relative) {
            const int slashes = relative.count(QLatin1Char('/'));
            const bool picture = isJpeg(relative)
                && (slashes == 0 || (slashes == 1 && relative.startsWith(QLatin1String("Content/"))));
            return !picture;
        });
    }
    // Every file of the source Images is copied, after the current ones.
    planTree(plan, source + QStringLiteral("/Images"), staging + QStringLiteral("/Images"));

    const QString currentTemplates = data + QStringLiteral("/Templates");
    if (QFileInfo(currentTemplates).isDir()) {
        Keep keep;
        // Replace drops the current top-level .rtf templates; any other choice keeps every current
        // template.
        if (templates == TemplatesChoice::Replace) {
            keep = [](const QString& relative) {
                return relative.contains(QLatin1Char('/'))
                    || !relative.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
            };
        }
        planTree(plan, currentTemplates, staging + QStringLiteral("/Templates"), keep);
    }
    const QString sourceTemplates = source + QStringLiteral("/Templates");
    // Skip adds no source templates; other choices add the source's top-level .rtf files.
    if (templates != TemplatesChoice::Skip && QFileInfo(sourceTemplates).isDir())
        planFiles(plan, sourceTemplates, staging + QStringLiteral("/Templates"), QStringLiteral(".rtf"));

    const QString currentPresets = data + QStringLiteral("/Presets");
    if (QFileInfo(currentPresets).isDir()) {
        // The current top-level .ini presets are always dropped, even when the source has no
        // Presets folder to replace them; files in sub-folders stay.
        planTree(plan, currentPresets, staging + QStringLiteral("/Presets"), [](const QString& relative) {
            return relative.contains(QLatin1Char('/'))
                || !relative.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
        });
    }
    const QString sourcePresets = source + QStringLiteral("/Presets");
    if (QFileInfo(sourcePresets).isDir())
        planFiles(plan, sourcePresets, staging + QStringLiteral("/Presets"), QStringLiteral(".ini"));

    return execute(plan, progress, error);
}

bool completeStaging(const QString& stagingFolder, QString* error)
{
    const QString staging = cleanAbsolute(stagingFolder);
    // mkpath succeeds on a folder that already exists; isRealFolder rejects a path that turned out
    // to be a link.
    for (const char* folder : { "Presets", "Images/Content", "Templates" }) {
        const QString path = staging + QLatin1Char('/') + QLatin1String(folder);
        if (!QDir().mkpath(path) || !isRealFolder(path))
            return fail(error, QStringLiteral("Не удалось создать папку %1").arg(path));
    }
    return true;
}

bool verifyStagedCatalogue(const QString& stagingFolder, QString* error)
{
    const QString file = cleanAbsolute(stagingFolder) + QLatin1Char('/') + Catalogue::DatabaseFileName;
    if (!QFileInfo(file).isFile())
        return fail(error, QStringLiteral("В копии нет файла каталога %1").arg(Catalogue::DatabaseFileName));
    // A module of its own, separate from any open one; openDatabase only succeeds on a file that
    // opens as a catalogue.
    BaseDataModule module;
    QString why;
    const bool ok = module.openDatabase(file, &why);
    // Closed even after a failed open, since a failed open leaves what did open still open.
    module.closeDatabase();
    if (!ok)
        return fail(error, QStringLiteral("Файл каталога в копии не открывается: %1").arg(why));
    return true;
}

bool swapIn(const QString& stagingFolder, const QString& dataFolder, QString* error, bool* previousFilesStaged)
{
    // Set false first; it becomes true only when restoreFromStaging reports SwapRollbackFailed.
    if (previousFilesStaged)
        *previousFilesStaged = false;
    syncFileSystem(cleanAbsolute(stagingFolder));
    const BackupArchive::Result result = BackupArchive::restoreFromStaging(stagingFolder, dataFolder);
    if (!result.ok()) {
        if (previousFilesStaged)
            *previousFilesStaged = result.status == BackupArchive::Status::SwapRollbackFailed;
        return fail(error, result.message);
    }
    const QString database = cleanAbsolute(dataFolder) + QLatin1Char('/') + Catalogue::DatabaseFileName;
    // Removes journal, write-ahead log and shared-memory files left beside the replaced catalogue,
    // so the engine does not pair them with the new file on its next open.
    for (const char* suffix : { "-journal", "-wal", "-shm" })
        QFile::remove(database + QLatin1String(suffix));
    return true;
}

bool deleteFolderTree(const QString& folder)
{
    // QDir with an empty path is the working directory, which removeRecursively would empty; the
    // guard prevents it. Returns true whatever removeRecursively reports.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    return true;
}

} // namespace CatalogueCopy
