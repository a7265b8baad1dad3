// bench_search [FOLDER]: the advanced search on a large catalogue (20 000 disks x 50 items, generated
// when no FOLDER is given). Prints, best of three, the time the catalogue model takes to put each
// search on its list (from everything shown to the result read), then the same searches run from the
// search window of the started program (from the click on "Найти" to the main window brought up to
// date), and beside them one sqlite3 shell run of each query's SQL with its values written in.

#include "AdvancedSearch.h"
#include "BaseDataModule.h"
#include "BenchProgram.h"
#include "CatalogueGenerator.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "FindForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Place = AdvancedSearch::Place;

struct Case
{
    const char* name;
    AdvancedSearch::Criteria criteria;
    /// The query's SQL with its values written in, for the shell.
    QString shellSql;
};

constexpr int Borrower = 7;

QVector<Case> cases()
{
    const QString diskSelect = QStringLiteral(
        "SELECT Диски.*, Люди.Name, Носитель.DiskType FROM (Диски LEFT JOIN Люди ON Диски.Who = Люди.Key) "
        "LEFT JOIN Носитель ON Диски.DiskType = Носитель.Key ");
    QVector<Case> out;
    AdvancedSearch::Criteria c;
    c.text = QStringLiteral("matrix");
    c.place = Place::Contents;
    out.append({ "content names holding a word", c,
                 QStringLiteral("SELECT Содержимое.Key, Содержимое.LinkKey, Диски.Number, Содержимое.Content, "
                                "Содержимое.Comment FROM Содержимое, Диски WHERE Content LIKE '%matrix%' "
                                "AND Диски.Key = Содержимое.LinkKey;") });
    c.place = Place::Title;
    out.append({ "disk titles holding a word", c,
                 diskSelect + QStringLiteral("WHERE Title LIKE '%matrix%' AND Number LIKE '%';") });
    c.moreCaption = AdvancedSearch::ShownCaption;
    c.categories = { 0 };
    out.append(
        { "titles holding a word, category 0", c,
          diskSelect + QStringLiteral("WHERE Title LIKE '%matrix%' AND Number LIKE '%' AND (Cat0 LIKE True);") });
    c.text = QStringLiteral("*");
    c.categories.clear();
    c.stock = AdvancedSearch::Stock::Lent;
    c.borrowerKey = Borrower;
    out.append({ "every disk lent to one borrower", c,
                 diskSelect
                     + QStringLiteral("WHERE Title LIKE '%%%' AND Number LIKE '%' AND Диски.Home LIKE False "
                                      "AND Диски.Who = %1;")
                           .arg(Borrower) });
    return out;
}

qint64 best(const std::function<qint64()>& run, int rounds = 3)
{
    qint64 result = -1;
    for (int i = 0; i < rounds; ++i) {
        const qint64 ms = run();
        result = result < 0 ? ms : std::min(result, ms);
    }
    return result;
}

qint64 shell(const QString& file, const QString& sql)
{
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), { file, QStringLiteral(".output /dev/null"), sql });
    if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0)
        return -1;
    return timer.elapsed();
}

/// Puts a case's settings into the search window's controls, as the user would.
void fill(FindForm* form, const AdvancedSearch::Criteria& c)
{
    form->findChild<QLineEdit*>(QStringLiteral("FindEdit"))->setText(c.text);
    form->findChild<QComboBox*>(QStringLiteral("WhereComboBox"))->setCurrentIndex(int(c.place));
    if (AdvancedSearch::extraCriteriaShown(c.moreCaption) != AdvancedSearch::extraCriteriaShown(form->moreCaption()))
        form->findChild<QPushButton*>(QStringLiteral("MoreButton"))->click();
    auto* cats = form->findChild<QListWidget*>(QStringLiteral("CatCheckList"));
    for (int i = 0; i < cats->count(); ++i)
        cats->item(i)->setCheckState(c.categories.contains(i) ? Qt::Checked : Qt::Unchecked);
    form->findChild<QAbstractButton*>(QStringLiteral("HomeRadioButton%1").arg(int(c.stock)))->click();
    auto* who = form->findChild<QComboBox*>(QStringLiteral("WhoComboBox"));
    who->setCurrentIndex(c.borrowerKey.isValid() ? who->findData(c.borrowerKey) : 0);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    QElapsedTimer timer;
    timer.start();
    const QString given = app.arguments().value(1);
    const QString folder = benchCatalogue(given, temp.path() + QStringLiteral("/data"));
    if (folder.isEmpty())
        return 1;
    if (given.isEmpty())
        std::printf("generated 20000 disks x 50 items in %.1f s\n", timer.elapsed() / 1000.0);
    const QString file = folder + QStringLiteral("/KVRBase.kvd");
    const QVector<Case> all = cases();

    std::printf("catalogue model, from everything shown to the result read (best of 3):\n");
    {
        BaseDataModule data;
        CatalogueModel model(&data);
        model.setDataFolder(folder);
        QString error;
        if (!model.open(false, &error)) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("  (%d disks, %d items)\n", data.diskQuery()->rowCount(), data.conQuery()->rowCount());
        for (const Case& c : all) {
            int rows = 0;
            const qint64 ms = best([&] {
                model.resetSearch();
                QElapsedTimer t;
                t.start();
                rows = model.advancedSearch(AdvancedSearch::build(c.criteria));
                return t.elapsed();
            });
            QElapsedTimer t;
            t.start();
            model.resetSearch();
            std::printf("  %-36s %6lld ms (%d rows); \"Показать всё\" after it %lld ms\n", c.name, ms, rows,
                        t.elapsed());
        }
    }

    std::printf("search window of the program, click on \"Найти\" to the main window up to date (best of 3):\n");
    {
        BenchProgram program(folder, temp.path() + QStringLiteral("/settings.ini"));
        FindForm form(program->catalogue(), program->mainForm());
        form.show();
        QApplication::processEvents();
        for (const Case& c : all) {
            int rows = 0;
            const qint64 ms = best([&] {
                program->catalogue()->resetSearch();
                form.show();
                fill(&form, c.criteria);
                QApplication::processEvents();
                QElapsedTimer t;
                t.start();
                form.findChild<QPushButton*>(QStringLiteral("FindButton"))->click();
                QApplication::processEvents();
                const qint64 elapsed = t.elapsed();
                const BaseDataModule* data = program->dataModule();
                rows = (c.criteria.place == Place::Contents ? data->conQuery() : data->diskQuery())->rowCount();
                return elapsed;
            });
            std::printf("  %-36s %6lld ms (%d rows)\n", c.name, ms, rows);
        }
        std::printf("  messages shown: %lld\n", qint64(program.messages().shown().size()));
    }

    std::printf("sqlite3 shell, the same SQL with its values written in, output discarded (once, less the "
                "shell's start):\n");
    const qint64 start = shell(file, QStringLiteral("SELECT 1;"));
    for (int i = 0; i < all.size(); ++i) {
        const qint64 ms = shell(file, all[i].shellSql);
        if (start < 0 || ms < 0)
            std::printf("  %-36s sqlite3 shell not available\n", all[i].name);
        else
            std::printf("  %-36s %6lld ms (%lld ms with the shell's start)\n", all[i].name,
                        std::max<qint64>(0, ms - start), ms);
    }
    std::printf("peak memory: %.0f MiB\n", peakMemoryMiB());
    return 0;
}
