// bench_scan [ENTRIES]: the disk editor scans a medium whose root holds 10 000 entries by default
// (files, folders with files inside, hidden ones), offscreen, on a catalogue of its own. Prints the
// time to read the root alone, to scan it into a new disk, to scan it again clearing the items the
// first scan added, and to close the editor with Cancel, which discards the disk with its items.

#include "BenchProgram.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "Dataset.h"
#include "DriveScan.h"
#include "EditForm.h"
#include "MainForm.h"
#include "PictureCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = std::max(1, app.arguments().value(1, QStringLiteral("10000")).toInt());
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/data");
    const QString medium = temp.path() + QStringLiteral("/medium");
    QDir().mkpath(folder);
    QDir().mkpath(medium);
    QString error;
    if (!Catalogue::createFile(folder + QStringLiteral("/KVRBase.kvd"), &error)) {
        std::fprintf(stderr, "cannot make the catalogue: %s\n", qPrintable(error));
        return 1;
    }
    for (int i = 0; i < entries; ++i) {
        const QString name
            = medium + (i % 50 == 0 ? QStringLiteral("/.скрытый %1") : QStringLiteral("/Файл %1.avi")).arg(i);
        if (i % 10 == 0) {
            // Every tenth entry is a folder with something inside that the scan must not read.
            QDir().mkpath(name);
            QFile inner(name + QStringLiteral("/inner.txt"));
            inner.open(QIODevice::WriteOnly);
        } else {
            QFile file(name);
            file.open(QIODevice::WriteOnly);
        }
    }

    QElapsedTimer timer;
    timer.start();
    const DriveScan::Listing listing = DriveScan::listRoot(medium, 100);
    std::printf("root of %d entries read and sorted: %lld ms\n", int(listing.names.size()), timer.elapsed());

    BenchProgram program(folder, temp.path() + QStringLiteral("/settings.ini"));
    MainForm* form = program->mainForm();

    EditForm editor(program->catalogue(), form->pictureCommands(), program->settings(), form);
    editor.setDriveSources({ temp.path() + QStringLiteral("/no-sys"), temp.path() + QStringLiteral("/no-mounts") });
    if (!editor.beginNewDisk())
        return 1;
    editor.open();
    QApplication::processEvents();
    auto* folderItem = editor.findChild<QAction*>(QStringLiteral("FolderItem"));
    Dataset* con = program->dataModule()->conTable();

    program.messages().setNextFileName(medium);
    timer.start();
    folderItem->trigger();
    QApplication::processEvents();
    std::printf("scan into a new disk: %lld ms, %d items\n", timer.elapsed(), con->rowCount());

    program.messages().setNextAnswer(QMessageBox::Yes);
    program.messages().setNextFileName(medium);
    timer.start();
    folderItem->trigger();
    QApplication::processEvents();
    std::printf("scan again, clearing the %d items first: %lld ms, %d items\n", entries, timer.elapsed(),
                con->rowCount());

    timer.start();
    editor.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    QApplication::processEvents();
    std::printf("editor closed (the new disk discarded with its items): %lld ms\n", timer.elapsed());
    if (!program.messages().unexpected().isEmpty())
        std::printf("unexpected: %s\n", qPrintable(program.messages().unexpected().join(QLatin1Char('|'))));
    return 0;
}
