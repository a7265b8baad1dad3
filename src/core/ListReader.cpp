#include "ListReader.h"

#include "Database.h"

ListReader::ListReader(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ListReader"));
}

ListReader::~ListReader()
{
    cancel();
}

void ListReader::start(const QString& fileName, const std::vector<Dataset::ReadRequest>& requests,
                       const QString& countSql)
{
    cancel();
    m_cancel = false;
    m_rowsRead = 0;
    m_rowsExpected = 0;
    m_results.clear();
    m_error.clear();
    m_running = true;
    const quint64 generation = ++m_generation;
    m_thread = std::thread([this, fileName, requests, countSql, generation] {
        // Everything the thread fills is handed over by the queued call below, which runs after
        // the thread is done with it; the thread itself is joined there.
        std::vector<std::shared_ptr<Dataset::ReadResult>> results;
        QString error;
        {
            Database db;
            if (db.open(fileName, Database::OpenMode::ExistingOnly, &error)) {
                QString count;
                if (!countSql.isEmpty() && db.queryText(countSql, &count))
                    m_rowsExpected = count.toLongLong();
                for (const Dataset::ReadRequest& request : requests) {
                    if (m_cancel)
                        break;
                    results.push_back(Dataset::read(db, request, &m_rowsRead, &m_cancel));
                }
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, results = std::move(results), error] {
                if (generation != m_generation || !m_running)
                    return;
                join();
                m_results = results;
                m_error = error;
                m_running = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

void ListReader::cancel()
{
    if (!m_thread.joinable())
        return;
    m_cancel = true;
    join();
    m_running = false;
    // A hand-over already queued finds its generation gone and does nothing.
    ++m_generation;
}

void ListReader::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<std::shared_ptr<Dataset::ReadResult>> ListReader::takeResults()
{
    return std::move(m_results);
}
