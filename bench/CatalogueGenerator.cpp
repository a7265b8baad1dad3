/*
 * Fills a new catalogue file with pseudo-random rows for benchmarks, and provides two helpers for
 * benchmarks: choosing a catalogue folder and reading peak memory. generateCatalogue creates and
 * opens the file, turns off synchronous writes and inserts everything in one transaction. The
 * order is categories, then people, then for each disk a Диски row, its Содержимое items, a Кино
 * row for the first item of disks in category 0 or 7, and its История rows. All random draws come
 * from one mt19937 seeded from the options, so the same options give the same rows only while the
 * order of draws is unchanged.
 */
#include "CatalogueGenerator.h"

#include <cstdio>

#include "CatalogueSchema.h"
#include "Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <random>

namespace {

const QStringList RussianWords
    = { "Война",   "мир",     "Сталкер",    "Солярис", "зеркало",       "Иван",   "детство",    "ночь",
        "Москва",  "слезам",  "не",         "верит",   "брат",          "ирония", "судьбы",     "лёгким",
        "паром",   "Ёжик",    "в",          "тумане",  "Бриллиантовая", "рука",   "кавказская", "пленница",
        "золотой", "телёнок", "двенадцать", "стульев", "сборник",       "музыка" };
const QStringList LatinWords
    = { "Star",    "Wars",   "Matrix", "Alien",      "Blade",     "Runner",  "Godfather",  "Pulp",
        "Fiction", "Amélie", "Heat",   "Collection", "Season",    "Episode", "Live",       "Best",
        "of",      "Linux",  "Backup", "Photos",     "Documents", "Games",   "Soundtrack", "Remastered" };

// Picks one pool with a coin flip and draws every word from that pool, so a title never mixes the
// two word lists. It capitalises the first letter and cuts the result to 100 characters. Each call
// uses 1 + words draws from rng; callers always pass at least one word.
QString title(std::mt19937& rng, int words)
{
    const QStringList& pool = (rng() % 2) ? RussianWords : LatinWords;
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << pool[int(rng() % unsigned(pool.size()))];
    QString t = out.join(QLatin1Char(' '));
    t[0] = t[0].toUpper();
    return t.left(100);
}

// Executes a bound insert, then resets it so the same Statement can be bound and run again. On
// failure it copies the statement's error into *error, which is dereferenced unchecked, and skips
// the reset.
bool run(Statement& st, QString* error)
{
    if (!st.exec()) {
        *error = st.error();
        return false;
    }
    st.reset();
    return true;
}

} // namespace

bool generateCatalogue(const QString& folder, const GeneratorOptions& options, QString* error)
{
    const QString file = QDir(folder).filePath(Catalogue::DatabaseFileName);
    if (!Catalogue::createFile(file, error))
        return false;
    Database db;
    if (!db.open(file, Database::OpenMode::ExistingOnly, error))
        return false;
    // Trades durability for speed during the bulk inserts of this connection.
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // Every insert below shares this transaction, which is committed only at the very end.
    if (!db.beginTransaction(error))
        return false;
    std::mt19937 rng(options.seed);

    const QStringList categories
        = { "Фильмы", "Сериалы", "Музыка", "Игры", "Софт", "Фото", "Документы", "Мультфильмы" };
    {
        Statement st(db, QStringLiteral("INSERT INTO Категории (Category, Movie) VALUES (?, ?)"));
        for (int i = 0; i < categories.size(); ++i) {
            st.bind(1, categories[i]);
            // Categories 0 and 7 are flagged as movie categories; the disk loop tests the same two
            // indices to decide which disks get a Кино row.
            st.bind(2, (i == 0 || i == 7) ? 1 : 0);
            if (!run(st, error))
                return false;
        }
    }
    // The disk and history loops draw borrower keys from 1 to people, which matches these rows as
    // long as their keys are numbered from 1.
    const int people = 30;
    {
        Statement st(db, QStringLiteral("INSERT INTO Люди (Name) VALUES (?)"));
        const QStringList names = { "Иван", "Пётр", "Анна", "Мария", "Алексей", "Ольга", "John", "Kate" };
        for (int i = 0; i < people; ++i) {
            // For example, i = 9 takes names[9 % 8], giving "Пётр 10", cut to at most 15
            // characters.
            st.bind(1, QStringLiteral("%1 %2").arg(names[i % names.size()]).arg(i + 1).left(15));
            if (!run(st, error))
                return false;
        }
    }
    // These four statements are prepared once and reused for every disk; run resets each one after
    // it executes.
    Statement disk(db,
                   QStringLiteral("INSERT INTO Диски (Number, Title, Home, DateOut, Who, Comment, Cat0, Cat1, Cat2, "
                                  "Cat3, Cat4, Cat5, Cat6, Cat7, DateAdd, DiskType) VALUES "
                                  "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement item(db, QStringLiteral("INSERT INTO Содержимое (LinkKey, Content, Comment) VALUES (?, ?, ?)"));
    Statement movie(db,
                    QStringLiteral("INSERT INTO Кино (ConKey, Title, OrigTitle, Year, Genre, Country, Director, "
                                   "Duration, RatingKinoPoisk, RatingIMDB, MPAA, Description) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement history(
        db, QStringLiteral("INSERT INTO История (DiskKey, PeopleKey, DateOut, DateBack) VALUES (?, ?, ?, ?)"));
    const QDate start(2005, 1, 1);
    for (int d = 0; d < options.disks; ++d) {
        // About one disk in ten is out on loan: Home is 0 and DateOut and Who are set; otherwise
        // both are bound as null.
        const bool lent = rng() % 10 == 0;
        const QDate added = start.addDays(int(rng() % 7000));
        const int category = int(rng() % unsigned(categories.size()));
        // who is drawn even for disks at home, so the sequence of draws does not depend on whether
        // the disk is lent.
        const int who = int(rng() % people) + 1;
        // Disk titles have 2 to 5 words.
        const QString diskTitle = title(rng, 2 + int(rng() % 4));
        disk.bind(1, d + 1);
        disk.bind(2, diskTitle);
        disk.bind(3, lent ? 0 : 1);
        disk.bind(4, lent ? QVariant(added.addDays(30)) : QVariant());
        disk.bind(5, lent ? QVariant(who) : QVariant());
        // About one disk in five gets a rich-text comment whose text varies with the disk number.
        disk.bind(6,
                  rng() % 5 == 0 ? QVariant(QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}"
                                                           "\\f0\\fs20 \\'cf\\'f0\\'e8\\'ec\\'e5\\'f0 %1\\par}")
                                                .arg(d))
                                 : QVariant());
        // The disk's own category flag is always 1, and each other flag has a one-in-twenty
        // chance, so a disk can be in several categories. Because of short-circuiting, the draw is
        // skipped when c == category.
        for (int c = 0; c < 8; ++c)
            disk.bind(7 + c, (c == category || rng() % 20 == 0) ? 1 : 0);
        disk.bind(15, added);
        // DiskType is a value from 1 to 6.
        disk.bind(16, 1 + int(rng() % 6));
        if (!run(disk, error))
            return false;
        // This key links the disk to its items (LinkKey) and to its lendings (DiskKey).
        const qint64 diskKey = db.lastInsertRowId();
        for (int i = 0; i < options.itemsPerDisk; ++i) {
            item.bind(1, diskKey);
            // The first item repeats the disk title; the others are 1 to 4 word titles ending in
            // ".avi".
            item.bind(2, i == 0 ? diskTitle : title(rng, 1 + int(rng() % 4)) + QStringLiteral(".avi"));
            // About one item in fifty gets a short rich-text comment.
            item.bind(3, rng() % 50 == 0 ? QVariant(QStringLiteral("{\\rtf1 note %1\\par}").arg(i)) : QVariant());
            if (!run(item, error))
                return false;
            // Only the first item of a disk in category 0 or 7 gets a Кино row, keyed by that
            // item's row id.
            if ((category == 0 || category == 7) && i == 0) {
                const qint64 itemKey = db.lastInsertRowId();
                movie.bind(1, itemKey);
                movie.bind(2, diskTitle);
                movie.bind(3, title(rng, 2));
                // The year is stored as a string from 1950 to 2024.
                movie.bind(4, QString::number(1950 + int(rng() % 75)));
                movie.bind(5, QStringLiteral("драма, комедия"));
                movie.bind(6, QStringLiteral("Россия"));
                movie.bind(7, title(rng, 2));
                // Duration ranges from 80 to 179.
                movie.bind(8, 80 + int(rng() % 100));
                // Ratings range from 0.0 to 9.9 in steps of 0.1; for example, a draw of 87 gives
                // 8.7.
                movie.bind(9, (rng() % 100) / 10.0);
                movie.bind(10, (rng() % 100) / 10.0);
                movie.bind(11, QStringLiteral("PG-13"));
                movie.bind(12, QStringLiteral("Описание фильма ") + diskTitle);
                if (!run(movie, error))
                    return false;
            }
        }
        // A disk at home has 0 to 2 closed lendings. A lent disk has one more, and its last
        // lending is the open one.
        const int lendings = int(rng() % 3) + (lent ? 1 : 0);
        for (int h = 0; h < lendings; ++h) {
            const bool open = lent && h == lendings - 1;
            // Closed lendings go out 0, 10, 20 days after the disk was added and are back 5 days
            // later. The open one goes out 30 days after adding, matching the disk's DateOut, and
            // has no DateBack.
            const QDate out = open ? added.addDays(30) : added.addDays(h * 10);
            history.bind(1, diskKey);
            // The open lending uses who, matching the disk's Who column.
            history.bind(2, open ? who : 1 + int(rng() % people));
            history.bind(3, out);
            history.bind(4, open ? QVariant() : QVariant(out.addDays(5)));
            if (!run(history, error))
                return false;
        }
    }
    // Indexed as the program leaves a catalogue it has opened once: the benchmarks time the daily
    // open, not the first one after an upgrade.
    return db.commit(error) && Catalogue::ensureBookkeeping(db, error);
}

// Reads the VmHWM line, which is given in kB; for example, "VmHWM:   204800 kB" gives 200.0.
// Returns 0 when the file cannot be opened or has no such line.
double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// A non-empty given folder is returned as is, and nothing is generated.
QString benchCatalogue(const QString& given, const QString& scratch, const GeneratorOptions& options)
{
    if (!given.isEmpty())
        return given;
    QString error;
    if (!generateCatalogue(scratch, options, &error)) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
        return QString();
    }
    return scratch;
}
