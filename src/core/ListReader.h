#pragma once
// Reads datasets' rows on a connection of its own in a worker thread, so that the window stays live
// while a big catalogue's lists are read. The rows are handed back on the reader's thread with
// finished(); the datasets take them over with Dataset::adoptRead().
//
// Ownership: the reader owns its thread and its connection; cancel() (and the destructor) stop the
// read and wait for the thread, after which no finished() follows.

#include "Dataset.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class ListReader : public QObject
{
    Q_OBJECT
public:
    explicit ListReader(QObject* parent = nullptr);
    ~ListReader() override;

    /// Starts reading the requests on new connections to fileName: the request numbered alone
    /// reads in a thread of its own, all others one after another in a second, so that one big
    /// list does not wait for the rest. countSql, when given, is a query of one number run first:
    /// the rows the requests are expected to read.
    void start(const QString& fileName, const std::vector<Dataset::ReadRequest>& requests, int alone = -1,
               const QString& countSql = QString());
    /// Stops a read under way and waits for its thread.
    void cancel();
    qint64 rowsRead() const { return m_rowsRead.load(std::memory_order_relaxed); }
    /// 0 until counted.
    qint64 rowsExpected() const { return m_rowsExpected.load(std::memory_order_relaxed); }
    /// The results in the order of the requests, after finished(); empty when the connection failed.
    std::vector<std::shared_ptr<Dataset::ReadResult>> takeResults();
    /// Why the connection could not be made, after finished().
    QString error() const { return m_error; }

signals:
    void finished();

private:
    void join();

    std::thread m_threads[2];
    std::atomic<int> m_runningThreads { 0 };
    std::atomic<bool> m_cancel { false };
    std::atomic<qint64> m_rowsRead { 0 };
    std::atomic<qint64> m_rowsExpected { 0 };
    std::vector<std::shared_ptr<Dataset::ReadResult>> m_results; // written by the threads, each its own
    QString m_errors[2];
    QString m_error;
    bool m_running = false;
    quint64 m_generation = 0;
};
