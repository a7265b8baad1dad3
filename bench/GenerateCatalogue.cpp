// diskarium_generate FOLDER [DISKS] [ITEMS_PER_DISK]: writes a benchmark catalogue into FOLDER.

#include "CatalogueGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

// Extra arguments replace the default disk and item counts; a non-numeric argument becomes 0
// through toInt. The folder is made first, because generation only creates the file inside it, and
// the timer covers generation alone. The exit code is 2 for usage errors and 1 for failure.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: diskarium_generate FOLDER [DISKS] [ITEMS_PER_DISK]\n");
        return 2;
    }
    GeneratorOptions options;
    if (args.size() > 2)
        options.disks = args[2].toInt();
    if (args.size() > 3)
        options.itemsPerDisk = args[3].toInt();
    QDir().mkpath(args[1]);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!generateCatalogue(args[1], options, &error)) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("generated %d disks x %d items in %.1f s\n", options.disks, options.itemsPerDisk,
                timer.elapsed() / 1000.0);
    return 0;
}
