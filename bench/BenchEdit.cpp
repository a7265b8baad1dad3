// bench_edit [FOLDER] [EDITS]: opens a catalogue the way the main window does and times single-row
// edits, each posted and so committed on its own, as the disk editor and the lists write them; then
// the time to close. Without FOLDER a catalogue of 20 000 disks x 50 items is generated first in a
// temporary folder. Every commit waits for the disk, so the figures depend on the storage underneath.

#include "BaseDataModule.h"
#include "CatalogueGenerator.h"
#include "CatalogueSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = benchCatalogue(app.arguments().value(1), temp.path());
    if (folder.isEmpty())
        return 1;
    const int edits = std::max(1, app.arguments().value(2, QStringLiteral("200")).toInt());

    QElapsedTimer timer;
    timer.start();
    BaseDataModule data;
    QString error;
    if (!data.openDatabase(QDir(folder).filePath(Catalogue::DatabaseFileName), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 opened = timer.elapsed();

    // Disk titles and content names in turn: two tables, two kinds of page.
    Dataset* disks = data.diskTable();
    Dataset* contents = data.conTable();
    std::vector<qint64> micros;
    micros.reserve(size_t(edits));
    QElapsedTimer step;
    for (int i = 0; i < edits; ++i) {
        Dataset* table = i % 2 == 0 ? disks : contents;
        const QString field = table == disks ? QStringLiteral("Title") : QStringLiteral("Content");
        if (!table->next())
            table->first();
        step.start();
        if (!table->edit(&error)) {
            std::fprintf(stderr, "edit failed: %s\n", qPrintable(error));
            return 1;
        }
        table->setValue(field, QStringLiteral("Правка %1").arg(i));
        if (!table->post(&error)) {
            std::fprintf(stderr, "post failed: %s\n", qPrintable(error));
            return 1;
        }
        micros.push_back(step.nsecsElapsed() / 1000);
    }
    std::vector<qint64> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    qint64 sum = 0;
    for (qint64 m : micros)
        sum += m;

    step.start();
    data.closeDatabase();
    const qint64 closed = step.nsecsElapsed() / 1000;

    std::printf("open all datasets: %lld ms\n", opened);
    std::printf("%d single-row edits, each committed: %.1f ms in all; per edit mean %.2f ms, median %.2f ms, "
                "95th percentile %.2f ms\n",
                edits, sum / 1000.0, sum / 1000.0 / edits, sorted[sorted.size() / 2] / 1000.0,
                sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)] / 1000.0);
    std::printf("close: %.1f ms\n", closed / 1000.0);
    return 0;
}
