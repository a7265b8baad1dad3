// bench_stats [FOLDER]: the nine statistics on a large catalogue (20 000 disks with 22 000 lending
// history rows, generated when no FOLDER is given). Prints the time of each computation and of all
// nine together (best of five), beside one sqlite3 shell run of the same aggregate queries.

#include "BaseDataModule.h"
#include "CatalogueGenerator.h"
#include "Database.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString given = app.arguments().value(1);
    GeneratorOptions options;
    options.itemsPerDisk = 5;
    const QString folder = benchCatalogue(given, temp.path() + QStringLiteral("/data"), options);
    if (folder.isEmpty())
        return 1;
    if (given.isEmpty()) {
        QString error;
        // Top the history up to 22 000 rows: returned lendings of random disks and borrowers.
        Database db;
        if (!db.open(folder + QStringLiteral("/KVRBase.kvd"), Database::OpenMode::ExistingOnly, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT (SELECT COUNT(*) FROM История) UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < 21999) "
                               "INSERT INTO История (DiskKey, PeopleKey, DateOut, DateBack) "
                               "SELECT 1 + abs(random()) % 20000, 1 + abs(random()) % 15, "
                               "date('2010-01-01', '+' || (abs(random()) % 5000) || ' days'), "
                               "date('2024-01-01', '+' || (abs(random()) % 300) || ' days') FROM n"));
    }
    const QString file = folder + QStringLiteral("/KVRBase.kvd");
    BaseDataModule data;
    QString error;
    if (!data.openDatabase(file, &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("catalogue: %lld disks, %lld history rows\n", Statistics::diskCount(data),
                data.serviceScalar(QStringLiteral("SELECT COUNT(*) FROM История")).toLongLong());

    const QDate today(2025, 1, 1);
    const std::pair<const char*, std::function<Statistics::Series()>> charts[] = {
        { "stock", [&] { return Statistics::stock(data); } },
        { "categories", [&] { return Statistics::categories(data); } },
        { "films", [&] { return Statistics::films(data); } },
        { "media types", [&] { return Statistics::mediaTypes(data); } },
        { "quality", [&] { return Statistics::quality(data); } },
        { "month totals", [&] { return Statistics::monthTotals(data); } },
        { "running totals", [&] { return Statistics::runningTotals(data); } },
        { "lendings per borrower", [&] { return Statistics::lendingsPerBorrower(data); } },
        { "days out per lending", [&] { return Statistics::daysOut(data, today); } },
    };
    QElapsedTimer timer;
    qint64 bestTotal = -1;
    for (int round = 0; round < 5; ++round) {
        timer.start();
        for (const auto& chart : charts)
            chart.second();
        const qint64 total = timer.elapsed();
        bestTotal = bestTotal < 0 ? total : std::min(bestTotal, total);
    }
    for (const auto& chart : charts) {
        qint64 best = -1;
        int points = 0;
        for (int round = 0; round < 5; ++round) {
            timer.start();
            points = chart.second().size();
            const qint64 ms = timer.elapsed();
            best = best < 0 ? ms : std::min(best, ms);
        }
        std::printf("  %-22s %4lld ms (%d points)\n", chart.first, best, points);
    }
    std::printf("all nine statistics: %lld ms (best of 5)\n", bestTotal);

    // The same aggregates through the sqlite3 shell, once, less the shell's own start.
    const QString queries = QStringLiteral(
        "SELECT COUNT(*) FROM Диски WHERE Home = 0;"
        "SELECT SUM(Cat0<>0),SUM(Cat1<>0),SUM(Cat2<>0),SUM(Cat3<>0),SUM(Cat4<>0),SUM(Cat5<>0),SUM(Cat6<>0),"
        "SUM(Cat7<>0) FROM Диски;"
        "SELECT COUNT(*) FROM Диски WHERE Cat0<>0 OR Cat1<>0;"
        "SELECT DiskType, COUNT(*) FROM Диски GROUP BY DiskType;"
        "SELECT Quality, COUNT(*) FROM Кино GROUP BY Quality;"
        "SELECT substr(DateAdd,1,7) m, COUNT(*) FROM Диски WHERE DateAdd IS NOT NULL GROUP BY m ORDER BY m;"
        "SELECT DateAdd, COUNT(*) FROM Диски GROUP BY DateAdd ORDER BY DateAdd;"
        "SELECT h.PeopleKey, p.Name, COUNT(*) FROM История h LEFT JOIN Люди p ON p.Key = h.PeopleKey "
        "GROUP BY h.PeopleKey;"
        "SELECT h.DateOut, h.DateBack, p.Name, d.Number FROM История h LEFT JOIN Люди p ON p.Key = h.PeopleKey "
        "LEFT JOIN Диски d ON d.Key = h.DiskKey ORDER BY h.Key;");
    const auto shell = [&](const QString& sql) {
        QProcess sqlite;
        timer.start();
        sqlite.start(QStringLiteral("sqlite3"), { file, sql });
        sqlite.waitForFinished(60000);
        return sqlite.exitCode() == 0 ? timer.elapsed() : qint64(-1);
    };
    const qint64 empty = shell(QStringLiteral("SELECT 1;"));
    const qint64 full = shell(queries);
    if (empty < 0 || full < 0)
        std::printf("sqlite3 shell: not available\n");
    else
        std::printf("sqlite3 shell, the same aggregate queries: %lld ms (%lld ms with the shell's start)\n",
                    full - empty, full);
    return 0;
}
