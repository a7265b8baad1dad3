// bench_open [FOLDER]: opens a catalogue the way the main window does (all datasets in their
// order, both lists sorted by number) and prints the time and peak memory. Without FOLDER a
// catalogue of 20 000 disks x 50 items is generated first in a temporary folder.

#include "BaseDataModule.h"
#include "CatalogueGenerator.h"
#include "CatalogueSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {
// CPU time of this process: steadier than wall time on a busy machine.
double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    QString folder = app.arguments().value(1);
    if (folder.isEmpty()) {
        folder = temp.path();
        QElapsedTimer gen;
        gen.start();
        QString error;
        if (!generateCatalogue(folder, GeneratorOptions(), &error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("generated 20000 x 50 in %.1f s\n", gen.elapsed() / 1000.0);
    }
    const double before = peakMemoryMiB();
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuMs();
    BaseDataModule data;
    QString error;
    if (!data.openDatabase(QDir(folder).filePath(Catalogue::DatabaseFileName), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 opened = timer.elapsed();
    const double openedCpu = cpuMs() - cpu;
    data.diskQuery()->setSort(QStringLiteral("Number"));
    data.conQuery()->setSort(QStringLiteral("Number"));
    const qint64 sorted = timer.elapsed();

    QElapsedTimer step;
    step.start();
    cpu = cpuMs();
    data.conQuery()->setSort(QStringLiteral("Content"));
    const qint64 titleSort = step.elapsed();
    const double titleSortCpu = cpuMs() - cpu;

    step.restart();
    cpu = cpuMs();
    data.conQuery()->close();
    data.conQuery()->setParameter(QStringLiteral("FindText"), QStringLiteral("%matrix%"));
    data.conQuery()->open();
    const qint64 search = step.elapsed();
    const double searchCpu = cpuMs() - cpu;
    const int found = data.conQuery()->rowCount();

    step.restart();
    for (int i = 0; i < 1000 && data.diskQuery()->next(); ++i) { }
    const qint64 scroll = step.elapsed();

    std::printf("disks %d, content items %d, history %d\n", data.diskTable()->rowCount(),
                found > 0 ? int(data.serviceScalar(QStringLiteral("SELECT COUNT(*) FROM Содержимое")).toLongLong()) : 0,
                data.historyTable()->rowCount());
    std::printf("open all datasets: %lld ms (cpu %.0f ms); with both lists sorted by number: %lld ms\n", opened,
                openedCpu, sorted);
    std::printf("sort 1M contents by title: %lld ms (cpu %.0f ms)\n", titleSort, titleSortCpu);
    std::printf("contents search %%matrix%%: %lld ms (cpu %.0f ms, %d rows)\n", search, searchCpu, found);
    std::printf("1000 disk list moves (contents and movie row follow each): %lld ms\n", scroll);
    std::printf("peak memory: %.0f MiB (%.0f MiB before opening)\n", peakMemoryMiB(), before);
    return 0;
}
