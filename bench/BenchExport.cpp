// bench_export [CATALOGUE_FOLDER [OUTPUT_FOLDER]]: exports the list of all content items (a million
// rows with the generated 20 000 disks x 50 items) to CSV, XLSX, HTML and DOCX as the export commands
// do, and prints the time, the size of each file and the peak memory of each export beside the time
// the sqlite3 command-line shell takes to write the same rows as CSV. Without a catalogue folder one
// is generated in a temporary folder; without an output folder the files are thrown away.

#include "BaseDataModule.h"
#include "CatalogueGenerator.h"
#include "CatalogueSchema.h"
#include "GridCSVExport.h"
#include "GridExcelExport.h"
#include "GridHTMLExport.h"
#include "GridWordExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Lets the kernel start the peak (VmHWM) again from the present size, so that each export shows
// its own peak rather than the largest one so far.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void report(const char* what, qint64 ms, qint64 walkMs, const QString& file, double before, bool peakReset)
{
    std::printf("%-24s %6.2f s (rows %5.2f s, then %5.2f s to save)  %6.1f MiB file  peak %4.0f MiB (%+.0f MiB "
                "over %.0f MiB%s)\n",
                what, ms / 1000.0, walkMs / 1000.0, (ms - walkMs) / 1000.0, QFileInfo(file).size() / 1048576.0,
                peakMemoryMiB(), peakMemoryMiB() - before, before, peakReset ? "" : "; peak not reset");
}

template <typename Export> bool run(const char* what, Export& exporter, Dataset* list, const QString& file)
{
    exporter.setDataset(list);
    exporter.setFileName(file);
    const bool peakReset = resetPeak();
    const double before = residentMiB();
    QElapsedTimer timer;
    qint64 walkMs = 0;
    // The first report of the last position comes after the last row; what follows is the saving.
    exporter.setOnProgress([&](quint32, quint32 max, quint32 position, const QString&, bool&) {
        if (position == max && walkMs == 0)
            walkMs = timer.elapsed();
    });
    timer.start();
    if (!exporter.runExport()) {
        std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(exporter.lastExceptionMessage()));
        return false;
    }
    report(what, timer.elapsed(), walkMs, file, before, peakReset);
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    QString folder = app.arguments().value(1);
    if (folder.isEmpty()) {
        folder = temp.filePath(QStringLiteral("catalogue"));
        QDir().mkpath(folder);
        QElapsedTimer gen;
        gen.start();
        QString error;
        if (!generateCatalogue(folder, GeneratorOptions(), &error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("generated 20000 x 50 in %.1f s\n", gen.elapsed() / 1000.0);
    }
    QString out = app.arguments().value(2);
    if (out.isEmpty())
        out = temp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString database = QDir(folder).filePath(Catalogue::DatabaseFileName);

    BaseDataModule data;
    QString error;
    if (!data.openDatabase(database, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    Dataset* list = data.conQuery();
    list->setSort(QStringLiteral("Number"));
    std::printf("content list: %d rows; resident after opening: %.0f MiB\n", list->rowCount(), residentMiB());

    GridCSVExport csv;
    csv.setExportSeparator(GridCSVExport::Separator::SemiColon);
    csv.setQuoteEveryTime(false);
    if (!run("CSV (GridCSVExport)", csv, list, QDir(out).filePath(QStringLiteral("list.csv"))))
        return 1;
    GridExcelExport excel;
    excel.setAutoFit(true);
    if (!run("XLSX (GridExcelExport)", excel, list, QDir(out).filePath(QStringLiteral("list.xlsx"))))
        return 1;
    GridHTMLExport html;
    html.setDocTitle(QStringLiteral("Список содержимого"));
    if (!run("HTML (GridHTMLExport)", html, list, QDir(out).filePath(QStringLiteral("list.html"))))
        return 1;
    GridWordExport word;
    if (!run("DOCX (GridWordExport)", word, list, QDir(out).filePath(QStringLiteral("list.docx"))))
        return 1;

    // The same rows in the same order written by the sqlite3 shell, as a floor for the CSV time.
    const QString shellFile = QDir(out).filePath(QStringLiteral("sqlite3.csv"));
    QProcess shell;
    shell.setStandardOutputFile(shellFile);
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"),
                { QStringLiteral("-csv"), QStringLiteral("-header"), database,
                  QStringLiteral("SELECT Диски.Number AS \"Номер диска\", Содержимое.Content AS \"Содержимое\" "
                                 "FROM Содержимое, Диски WHERE Диски.Key = Содержимое.LinkKey "
                                 "ORDER BY Диски.Number, Содержимое.Key") });
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return 1;
    }
    std::printf("%-24s %6.2f s                                     %6.1f MiB file  (separate process)\n",
                "sqlite3 -csv", timer.elapsed() / 1000.0, QFileInfo(shellFile).size() / 1048576.0);
    return 0;
}
