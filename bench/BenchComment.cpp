// bench_comment [MEGABYTES]: a disk whose comment is a large rich text (5 MB by default) between two
// disks with small comments, offscreen. Prints the time of each move onto and off the large one (the
// information panel shows its comment), and the time to open and close the disk editor on it.

#include "BenchProgram.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "Database.h"
#include "Dataset.h"
#include "EditForm.h"
#include "MainForm.h"
#include "PictureCommands.h"
#include "RtfWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

// Paragraphs of Cyrillic and Latin text with bold, italic and coloured runs, as a long pasted review.
QString largeComment(int megabytes)
{
    // Text is appended to one document, and after every 2000 paragraphs the whole document is
    // converted to RTF again, until the RTF reaches the size asked for.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat marked;
    // The marked run is bold and dark red, so every paragraph carries format changes and the RTF
    // needs a colour table.
    marked.setFontWeight(QFont::Bold);
    marked.setForeground(QColor(0x80, 0, 0));
    QString rtf;
    // rtf.size() counts UTF-16 code units, not bytes. With 5 MB the loop ends after the first
    // batch whose RTF reaches 5 242 880 characters.
    for (int i = 0; rtf.size() < megabytes * 1024 * 1024; ++i) {
        for (int p = 0; p < 2000; ++p) {
            cursor.insertText(QStringLiteral("Абзац %1: длинный отзыв о фильме, ").arg(i * 2000 + p), plain);
            cursor.insertText(QStringLiteral("выделенные слова, "), marked);
            cursor.insertText(QStringLiteral("and some Latin text to mix the code pages.\n"), plain);
        }
        // Each pass converts everything written so far, so building the comment costs far more
        // than one final conversion.
        rtf = RtfWriter::toRtfText(document);
    }
    return rtf;
}

} // namespace

int main(int argc, char* argv[])
{
    // This is set before QApplication is made, so the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing, zero, negative or non-numeric argument becomes 1 MB.
    const int megabytes = std::max(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/data");
    QDir().mkpath(folder);
    const QString comment = largeComment(megabytes);
    {
        Database db;
        QString error;
        if (!Catalogue::createFile(folder + QStringLiteral("/KVRBase.kvd"), &error)
            || !db.open(folder + QStringLiteral("/KVRBase.kvd"), Database::OpenMode::ExistingOnly, &error)) {
            std::fprintf(stderr, "cannot make the catalogue: %s\n", qPrintable(error));
            return 1;
        }
        db.exec(QStringLiteral("INSERT INTO Категории (Category) VALUES ('Фильмы')"));
        for (int n = 1; n <= 3; ++n) {
            Statement disk(db,
                           QStringLiteral("INSERT INTO Диски (Number, Title, Home, Cat0, DiskType, Comment) "
                                          "VALUES (?, ?, 1, 1, 2, ?)"));
            disk.bind(1, n);
            disk.bind(2, QStringLiteral("Диск %1").arg(n));
            // Only disk 2 gets the large comment. Disks 1 and 3 get a tiny RTF, so the large one
            // sits between two small ones.
            disk.bind(3, n == 2 ? comment : QStringLiteral("{\\rtf1 мало}"));
            disk.step();
            Statement item(db, QStringLiteral("INSERT INTO Содержимое (LinkKey, Content) VALUES (?, ?)"));
            // lastInsertRowId is the disk just inserted, so each of the three disks gets one
            // content item.
            item.bind(1, db.lastInsertRowId());
            item.bind(2, QStringLiteral("Содержимое %1").arg(n));
            item.step();
        }
    }
    // The printed size is in UTF-8 bytes, which for Cyrillic text exceeds the character count the
    // loop stopped on.
    std::printf("comment of disk 2: %.1f MB of RTF\n", double(comment.toUtf8().size()) / (1024 * 1024));

    BenchProgram program(folder, temp.path() + QStringLiteral("/settings.ini"));
    MainForm* form = program->mainForm();
    Dataset* disks = program->dataModule()->diskQuery();

    qint64 longest = 0;
    qint64 total = 0;
    const int rounds = 5;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        // With rows 1, 2, 1, 0, every second move lands on the large comment's disk. Five rounds
        // give the 20 moves the mean is taken over.
        for (const int row : { 1, 2, 1, 0 }) {
            timer.start();
            disks->moveTo(row);
            // Processing events after the move lets the information panel show the comment within
            // the measured time.
            QApplication::processEvents();
            const qint64 ms = timer.elapsed();
            longest = std::max(longest, ms);
            total += ms;
        }
    }
    std::printf("moves between the disks, the large comment's disk every second move: mean %.1f ms, longest %lld ms\n",
                double(total) / (rounds * 4), longest);

    // The editor opens on the large comment's disk, and its key is read from this current row.
    disks->moveTo(1);
    EditForm editor(program->catalogue(), form->pictureCommands(), program->settings(), form);
    const qint64 key = disks->value(QStringLiteral("Key")).toLongLong();
    // The editor opens first on the item's comment, then on the disk's own comment, so the two
    // times show what the large comment adds.
    for (const bool onDiskComment : { false, true }) {
        const char* tab = onDiskComment ? "on the disk's (large) comment" : "on the item's comment";
        timer.start();
        editor.beginDisk(key, onDiskComment, false);
        editor.open();
        QApplication::processEvents();
        std::printf("disk editor opened %s: %lld ms\n", tab, timer.elapsed());
        timer.start();
        // The editor closes without changes, and events are processed afterwards so the work done
        // on closing is counted.
        editor.close();
        QApplication::processEvents();
        std::printf("disk editor closed unchanged %s: %lld ms\n", tab, timer.elapsed());
    }
    return 0;
}
