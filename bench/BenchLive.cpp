// bench_live [ITEMS...]: how live the main window stays on big catalogues (default 200 000, 1 000 000
// and 3 000 000 content items, ITEMS/50 disks x 50 items each). Each size is generated into a
// temporary folder and measured in a child process of its own, so that its peak memory is its own.
// Prints `items measure value` lines: the first paint and both lists shown after start, the sqlite3
// shell reading the same rows, quick searches on the contents page (best of 3, from the search
// timer's shot to the list repainted), clearing the search (best of 3), the first title-click sort
// on "Содержимое", the longest gap between the ticks of a 5 ms timer during each of them, and peak memory. Row counts
// and where the time of a search went are written to stderr.

#include "AppSettings.h"
#include "Application.h"
#include "BaseDataModule.h"
#include "CatalogueGenerator.h"
#include "CatalogueText.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "FilterCommands.h"
#include "ListPages.h"
#include "MainForm.h"
#include "MessageService.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

constexpr int ItemsPerDisk = 50;
constexpr int Rounds = 3;
constexpr qint64 WaitLimitMs = 30 * 60 * 1000;

const QString DiskListSql
    = QStringLiteral("SELECT Диски.*, Люди.Name, Носитель.DiskType FROM (Диски LEFT JOIN Люди ON Диски.Who = Люди.Key) "
                     "LEFT JOIN Носитель ON Диски.DiskType = Носитель.Key WHERE Title LIKE '%' AND Number LIKE '%';");
const QString ContentListSql
    = QStringLiteral("SELECT Содержимое.Key, Содержимое.LinkKey, Диски.Number, Содержимое.Content, "
                     "Содержимое.Comment FROM Содержимое, Диски WHERE Content LIKE '%' AND Диски.Key = "
                     "Содержимое.LinkKey;");

double msSince(const QElapsedTimer& clock, qint64 startNs)
{
    return double(clock.nsecsElapsed() - startNs) / 1e6;
}

/// Milliseconds of one sqlite3 shell run with its output discarded; -1 when the shell failed.
double shell(const QString& file, const QString& sql)
{
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), { file, QStringLiteral(".output /dev/null"), sql });
    if (!sqlite.waitForFinished(int(WaitLimitMs)) || sqlite.exitStatus() != QProcess::NormalExit
        || sqlite.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

/// Ticks every 5 ms and keeps the longest gap between ticks since the window was last reset.
class Heartbeat : public QObject
{
public:
    explicit Heartbeat(const QElapsedTimer& clock)
        : m_clock(clock)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start()
    {
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_lastNs = m_clock.nsecsElapsed();
        m_longestNs = 0;
    }
    /// The longest gap since reset(), the one still open counted.
    double longestMs() const { return double(std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs)) / 1e6; }

private:
    const QElapsedTimer& m_clock;
    QTimer m_timer;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

/// Notes the first paint of the main window or any of its children, and counts the paints of one widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    void setWindow(QWidget* window) { m_window = window; }
    void setCounted(QWidget* widget) { m_counted = widget; }
    /// Milliseconds since the clock's start of the first paint; -1 before it.
    double firstPaintMs() const { return m_firstPaintNs < 0 ? -1 : double(m_firstPaintNs) / 1e6; }
    int countedPaints() const { return m_paints; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_window && receiver->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(receiver);
            if (widget->window() == m_window && m_firstPaintNs < 0)
                m_firstPaintNs = m_clock.nsecsElapsed();
            if (widget == m_counted)
                ++m_paints;
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    QWidget* m_window = nullptr;
    QWidget* m_counted = nullptr;
    qint64 m_firstPaintNs = -1;
    int m_paints = 0;
};

/// Notes when a timer's event arrives, before the timer's own handlers run.
class TimerWatch : public QObject
{
public:
    explicit TimerWatch(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    qint64 firedNs = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            firedNs = m_clock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

/// Turns the event loop until done() holds. Each turn handles what is pending for up to 5 ms and
/// then sleeps until the next event (the heartbeat wakes it at least every 5 ms), so a list loaded
/// in the background gets its events while the heartbeat keeps ticking.
bool waitFor(const std::function<bool()>& done, qint64 limitMs = WaitLimitMs)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Lets the loop run for a while without anything to wait for.
void idle(int ms)
{
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() >= ms; });
}

void print(int items, const char* measure, double value)
{
    std::printf("%d %s %.1f\n", items, measure, value);
    std::fflush(stdout);
}

void clickTitle(DataGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint p(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
}

struct Timed
{
    double best = -1;
    double first = -1; ///< the first round: nothing of it was made by an earlier one
    double longestStall = 0; ///< the longest of all rounds
    void add(double ms, double stall)
    {
        best = best < 0 ? ms : std::min(best, ms);
        if (first < 0)
            first = ms;
        longestStall = std::max(longestStall, stall);
    }
};

/// One size, in a process of its own: the program started on the folder and driven as a user would.
int measureOne(int argc, char* argv[], int items, const QString& folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    QElapsedTimer clock;
    clock.start();
    Heartbeat heartbeat(clock);
    PaintWatch paints(clock);
    app.installEventFilter(&paints);
    ScriptedMessageService messages;
    MessageService::setInstance(&messages);

    heartbeat.start();
    const qint64 startNs = clock.nsecsElapsed();
    auto program
        = std::make_unique<Application>(QStringList { QStringLiteral("-basepath=") + folder },
                                        std::make_unique<AppSettings>(temp.filePath(QStringLiteral("settings.ini"))));
    MainForm* form = program->mainForm();
    paints.setWindow(form);
    form->show();
    BaseDataModule* data = program->dataModule();
    Dataset* disks = data->diskQuery();
    Dataset* contents = data->conQuery();
    const bool opened = waitFor(
        [&] { return form->isStarted() && disks->isOpen() && contents->isOpen() && paints.firstPaintMs() >= 0; });
    QCoreApplication::processEvents();
    const double listsShown = msSince(clock, startNs);
    const double openStall = heartbeat.longestMs();
    if (!opened) {
        std::fprintf(stderr, "%d: the lists were not shown\n", items);
        return 1;
    }
    const int allItems = contents->rowCount();
    std::fprintf(stderr, "%d: %d disks, %d items shown\n", items, disks->rowCount(), allItems);
    print(items, "first_paint_ms", paints.firstPaintMs() - double(startNs) / 1e6);
    print(items, "lists_shown_ms", listsShown);
    std::fprintf(stderr, "%d: peak memory %.0f MiB once the lists are shown\n", items, peakMemoryMiB());

    const QString file = folder + QStringLiteral("/KVRBase.kvd");
    const double shellStart = shell(file, QStringLiteral("SELECT 1;"));
    const double rawRead = shell(file, DiskListSql + QLatin1Char('\n') + ContentListSql);
    if (shellStart < 0 || rawRead < 0)
        std::fprintf(stderr, "%d: the sqlite3 shell failed\n", items);
    print(items, "raw_read_ms", std::max(0.0, rawRead - shellStart));

    // The quick search on the contents page.
    form->action(QStringLiteral("ContentButton"))->trigger();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("GridControl"));
    auto* findEdit = form->findChild<QLineEdit*>(QStringLiteral("FindEdit"));
    auto* searchTimer = form->findChild<QTimer*>(QStringLiteral("SearchTimer"));
    DataGrid* grid = form->listPages()->allConGrid();
    if (!pages || pages->currentIndex() != 1 || !findEdit || !searchTimer) {
        std::fprintf(stderr, "%d: the contents page or its quick search is missing\n", items);
        return 1;
    }
    paints.setCounted(grid->viewport());
    qint64 lastChangeNs = clock.nsecsElapsed();
    TimerWatch timerFired(clock);
    searchTimer->installEventFilter(&timerFired);
    int searches = 0;
    QObject::connect(findEdit, &QLineEdit::textChanged, &app, [&] { lastChangeNs = clock.nsecsElapsed(); });
    QObject::connect(form->filterCommands(), &FilterCommands::listsSearched, &app, [&] { ++searches; });
    const auto showsPattern = [&](const QString& text) {
        const QString pattern = text.isEmpty() ? QStringLiteral("%")
                                               : QStringLiteral("%")
                + CatalogueText::escapeLikePattern(text, CatalogueText::EscapeMode::Like) + QStringLiteral("%");
        // The pattern in force: matched in memory, or the query's own when the list was re-read.
        const QString inForce = contents->textMatchPattern().isEmpty()
            ? contents->parameter(QStringLiteral("FindText")).toString()
            : contents->textMatchPattern();
        return contents->isOpen() && inForce == pattern;
    };
    const auto showsEverything = [&] { return showsPattern(QString()) && contents->rowCount() == allItems; };
    // Nothing searched, and no search timer that could still fire.
    const auto settle = [&] {
        if (!findEdit->text().isEmpty())
            findEdit->clear();
        if (!waitFor([&] {
                return showsEverything() && !searchTimer->isActive()
                    && msSince(clock, lastChangeNs) > searchTimer->interval() + 20;
            }))
            std::fprintf(stderr, "%d: the list did not come back whole\n", items);
        QCoreApplication::processEvents();
    };
    const auto noteRepaint = [&](int paintsBefore, const char* what) {
        if (paints.countedPaints() == paintsBefore)
            std::fprintf(stderr, "%d: %s: the contents grid was not repainted\n", items, what);
    };

    struct Word
    {
        const char* measure;
        const char* operation;
        QString text;
    };
    // Content names are disk titles (the first item) or 1-4 random words of one language plus
    // ".avi"; "Star Wars Episode" needs three given words in a row, "ёжик" matches "Ёжик".
    const Word words[] = {
        { "search_common_ms", "search_common", QStringLiteral("avi") },
        { "search_rare_ms", "search_rare", QStringLiteral("Star Wars Episode") },
        { "search_cyrillic_ms", "search_cyrillic", QStringLiteral("ёжик") },
        { "search_missing_ms", "search_missing", QStringLiteral("zzqxj") },
    };
    QMap<QString, double> stalls;
    stalls.insert(QStringLiteral("open"), openStall);
    Timed clear;
    for (const Word& word : words) {
        Timed search;
        int rows = -1;
        double withTimer = -1;
        for (int round = 0; round < Rounds; ++round) {
            settle();
            const int searchesBefore = searches;
            const int paintsBefore = paints.countedPaints();
            timerFired.firedNs = -1;
            heartbeat.reset();
            const qint64 t0 = clock.nsecsElapsed();
            findEdit->setText(word.text);
            const bool shown = waitFor(
                [&] { return searches > searchesBefore && !searchTimer->isActive() && showsPattern(word.text); });
            QCoreApplication::processEvents();
            // Measured from the search timer's shot: the pause after the last key is the program's
            // own choice, not work.
            const double withPause = msSince(clock, t0);
            const double ms = timerFired.firedNs >= 0 ? msSince(clock, timerFired.firedNs) : withPause;
            search.add(ms, heartbeat.longestMs());
            withTimer = withTimer < 0 ? withPause : std::min(withTimer, withPause);
            if (!shown)
                std::fprintf(stderr, "%d: '%s' was not searched\n", items, qPrintable(word.text));
            noteRepaint(paintsBefore, word.measure);
            rows = contents->rowCount();

            if (&word == &words[0]) {
                const int paintsBeforeClear = paints.countedPaints();
                heartbeat.reset();
                const qint64 c0 = clock.nsecsElapsed();
                findEdit->clear();
                waitFor(showsEverything);
                QCoreApplication::processEvents();
                clear.add(msSince(clock, c0), heartbeat.longestMs());
                noteRepaint(paintsBeforeClear, "clear_ms");
            }
        }
        std::fprintf(stderr, "%d: '%s' found %d of %d items; best %.1f ms from the text set, pause included\n", items,
                     qPrintable(word.text), rows, allItems, withTimer);
        print(items, word.measure, search.best);
        stalls.insert(QString::fromLatin1(word.operation), search.longestStall);
    }
    print(items, "clear_ms", clear.best);
    std::fprintf(stderr, "%d: peak memory %.0f MiB after the searches\n", items, peakMemoryMiB());
    stalls.insert(QStringLiteral("clear"), clear.longestStall);

    // A title click on "Содержимое": each round starts from the list sorted by another column, so
    // that every measured click is a first (ascending) one.
    settle();
    const int contentColumn = grid->datasetModel()->columnOfField(QStringLiteral("Content"));
    const int numberColumn = grid->datasetModel()->columnOfField(QStringLiteral("Number"));
    if (contentColumn < 0 || numberColumn < 0 || contentColumn == numberColumn) {
        std::fprintf(stderr, "%d: the contents grid has no \"Содержимое\" or \"Номер диска\" column\n", items);
        return 1;
    }
    Timed sort;
    for (int round = 0; round < Rounds; ++round) {
        clickTitle(grid, numberColumn);
        waitFor([&] { return grid->sortMarkerColumn() == numberColumn; });
        idle(20);
        const int paintsBefore = paints.countedPaints();
        heartbeat.reset();
        const qint64 t0 = clock.nsecsElapsed();
        clickTitle(grid, contentColumn);
        const bool sorted = waitFor([&] {
            return grid->sortMarkerColumn() == contentColumn && !grid->sortMarkerDescending()
                && contents->sort() == QStringLiteral("Content");
        });
        QCoreApplication::processEvents();
        sort.add(msSince(clock, t0), heartbeat.longestMs());
        if (!sorted)
            std::fprintf(stderr, "%d: the title click did not sort by \"Содержимое\" (sort '%s')\n", items,
                         qPrintable(contents->sort()));
        noteRepaint(paintsBefore, "sort_ms");
    }
    // The first click: later ones find the sort keys the first one made.
    print(items, "sort_ms", sort.first);
    stalls.insert(QStringLiteral("sort"), sort.longestStall);

    double longest = 0;
    for (const char* name :
         { "open", "search_common", "search_rare", "search_cyrillic", "search_missing", "clear", "sort" }) {
        const double value = stalls.value(QString::fromLatin1(name));
        print(items, qPrintable(QStringLiteral("longest_stall_ms_") + QString::fromLatin1(name)), value);
        longest = std::max(longest, value);
    }
    print(items, "longest_stall_ms", longest);
    if (!messages.shown().isEmpty())
        std::fprintf(stderr, "%d: %lld messages shown\n", items, qint64(messages.shown().size()));

    form->close();
    program.reset();
    MessageService::setInstance(nullptr);
    std::printf("%d peak_rss_mib %.0f\n", items, peakMemoryMiB());
    std::fflush(stdout);
    return 0;
}

/// Runs one size in a child process, passing its lines on; returns them keyed by measure.
QMap<QString, double> runChild(int items, const QString& folder)
{
    QMap<QString, double> values;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--one"), QString::number(items), folder });
    QByteArray pending;
    const auto take = [&] {
        pending += child.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            std::printf("%s\n", line.constData());
            std::fflush(stdout);
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3)
                values.insert(QString::fromLatin1(parts[1]), parts[2].toDouble());
        }
    };
    if (!child.waitForStarted()) {
        std::fprintf(stderr, "%d: cannot start the measuring process\n", items);
        return values;
    }
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        take();
    }
    take();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        std::fprintf(stderr, "%d: the measuring process failed (exit code %d)\n", items, child.exitCode());
    return values;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--one")
        return measureOne(argc, argv, QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& arg : app.arguments().mid(1)) {
        bool ok = false;
        const int items = arg.toInt(&ok);
        if (!ok || items < ItemsPerDisk) {
            std::fprintf(stderr, "usage: bench_live [ITEMS...] (each at least %d)\n", ItemsPerDisk);
            return 2;
        }
        sizes << items;
    }
    if (sizes.isEmpty())
        sizes = { 200000, 1000000, 3000000 };

    QList<QPair<int, QMap<QString, double>>> results;
    for (const int requested : sizes) {
        const int disks = requested / ItemsPerDisk;
        const int items = disks * ItemsPerDisk;
        QTemporaryDir temp;
        const QString folder = temp.filePath(QStringLiteral("data"));
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!generateCatalogue(folder, GeneratorOptions { disks, ItemsPerDisk }, &error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stderr, "%d: generated %d disks x %d items in %.1f s\n", items, disks, ItemsPerDisk,
                     timer.elapsed() / 1000.0);
        // Written without syncs: the file goes to the disk now, not during the measured open.
        ::sync();
        results.append({ items, runChild(items, folder) });
    }
    for (const auto& [items, values] : results) {
        const double raw = values.value(QStringLiteral("raw_read_ms"));
        const double shown = values.value(QStringLiteral("lists_shown_ms"), -1);
        if (raw > 0 && shown >= 0)
            std::printf("%d lists_shown_over_raw %.2f\n", items, shown / raw);
        else
            std::fprintf(stderr, "%d: no ratio (lists shown %.1f ms, raw read %.1f ms)\n", items, shown, raw);
    }
    return 0;
}
