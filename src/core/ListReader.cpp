#include "ListReader.h"

#include "Database.h"

#include <algorithm>

ListReader::ListReader(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ListReader"));
}

ListReader::~ListReader()
{
    cancel();
}

void ListReader::start(const QString& fileName, const std::vector<Dataset::ReadRequest>& requests, int alone,
                       const QString& countSql)
{
    cancel();
    m_cancel = false;
    m_rowsRead = 0;
    m_rowsExpected = 0;
    m_results.assign(requests.size(), nullptr);
    m_errors[0].clear();
    m_errors[1].clear();
    m_error.clear();
    m_running = true;
    const quint64 generation = ++m_generation;
    const int lanes = alone >= 0 && requests.size() > 1 ? 2 : 1;
    m_runningThreads = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        std::vector<size_t> mine;
        for (size_t i = 0; i < requests.size(); ++i) {
            if (lanes == 1 || (int(i) == alone) == (lane == 1))
                mine.push_back(i);
        }
        m_threads[lane] = std::thread([this, lane, mine, fileName, requests, countSql, generation] {
            // Each thread writes only its own results and error; the last one to finish hands them
            // over by the queued call below, which joins the threads first.
            Database db;
            if (db.open(fileName, Database::OpenMode::ExistingOnly, &m_errors[lane])) {
                QString count;
                if (lane == 0 && !countSql.isEmpty() && db.queryText(countSql, &count))
                    m_rowsExpected = count.toLongLong();
                for (const size_t i : mine) {
                    if (m_cancel)
                        break;
                    m_results[i] = Dataset::read(db, requests[i], &m_rowsRead, &m_cancel);
                }
            }
            db.close();
            if (m_runningThreads.fetch_sub(1) != 1)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation != m_generation || !m_running)
                        return;
                    join();
                    m_error = !m_errors[0].isEmpty() ? m_errors[0] : m_errors[1];
                    m_running = false;
                    emit finished();
                },
                Qt::QueuedConnection);
        });
    }
}

void ListReader::cancel()
{
    if (!m_threads[0].joinable() && !m_threads[1].joinable())
        return;
    m_cancel = true;
    join();
    m_running = false;
    // A hand-over already queued finds its generation gone and does nothing.
    ++m_generation;
}

void ListReader::join()
{
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

std::vector<std::shared_ptr<Dataset::ReadResult>> ListReader::takeResults()
{
    // A read stopped by a failed connection leaves no results.
    if (!m_error.isEmpty() || std::find(m_results.begin(), m_results.end(), nullptr) != m_results.end())
        return {};
    return std::move(m_results);
}
