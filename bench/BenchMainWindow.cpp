// bench_mainwindow [FOLDER]: the main window on a large catalogue, offscreen. Prints the time to
// open and show both lists, a quick search from the timer firing to the list shown, a title-click
// sort of each list, page switches, and peak memory. Without FOLDER a catalogue of 20 000 disks x
// 50 items is generated first.

#include "BenchProgram.h"
#include "BaseDataModule.h"
#include "CatalogueGenerator.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
void clickTitle(DataGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint p(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = benchCatalogue(app.arguments().value(1), temp.path() + QStringLiteral("/data"));
    if (folder.isEmpty())
        return 1;
    QElapsedTimer timer;
    timer.start();
    BenchProgram program(folder, temp.path() + QStringLiteral("/settings.ini"));
    MainForm* form = program->mainForm();
    const qint64 started = timer.elapsed();
    BaseDataModule* data = program->dataModule();
    std::printf("open and show both lists (%d disks, %d items): %lld ms\n", data->diskQuery()->rowCount(),
                data->conQuery()->rowCount(), started);

    auto* findEdit = form->findChild<QLineEdit*>(QStringLiteral("FindEdit"));
    // The search runs as soon as the event loop turns, so that the figure is the search alone.
    auto* searchTimer = form->findChild<QTimer*>(QStringLiteral("SearchTimer"));
    searchTimer->setInterval(0);
    for (int page = 0; page < 2; ++page) {
        const char* name = page == 0 ? "disks" : "contents";
        timer.restart();
        findEdit->setText(QStringLiteral("matrix"));
        while (searchTimer->isActive())
            QApplication::processEvents();
        QApplication::processEvents();
        const qint64 search = timer.elapsed();
        Dataset* list = page == 0 ? data->diskQuery() : data->conQuery();
        std::printf("quick search 'matrix' on %s, timer to list shown: %lld ms (%d rows)\n", name, search,
                    list->rowCount());
        timer.restart();
        findEdit->clear();
        QApplication::processEvents();
        std::printf("clearing the search (all rows back) on %s: %lld ms\n", name, timer.elapsed());

        DataGrid* grid
            = form->findChild<DataGrid*>(page == 0 ? QStringLiteral("DiskGrid") : QStringLiteral("AllConGrid"));
        timer.restart();
        clickTitle(grid, 1);
        QApplication::processEvents();
        std::printf("title-click sort by title on %s: %lld ms\n", name, timer.elapsed());
        timer.restart();
        clickTitle(grid, 1);
        QApplication::processEvents();
        std::printf("second click (descending) on %s: %lld ms\n", name, timer.elapsed());

        timer.restart();
        form->action(page == 0 ? QStringLiteral("ContentButton") : QStringLiteral("DisksButton"))->trigger();
        QApplication::processEvents();
        std::printf("page switch from %s: %lld ms\n", name, timer.elapsed());
    }
    timer.restart();
    for (int i = 0; i < 200; ++i)
        form->action(QStringLiteral("NextButton"))->trigger();
    QApplication::processEvents();
    std::printf("200 moves to the next disk (panel refreshed each time): %lld ms\n", timer.elapsed());
    std::printf("peak memory: %.0f MiB\n", peakMemoryMiB());
    return 0;
}
