#pragma once
// A write-only device that accepts a fixed number of bytes and then fails every write, as a full disk
// or a pulled USB stick does; what it accepted is kept for inspection.

#include <QByteArray>
#include <QIODevice>

class FailDevice : public QIODevice
{
public:
    explicit FailDevice(qint64 failAfter, QObject* parent = nullptr)
        : QIODevice(parent)
        , m_failAfter(failAfter)
    {
    }

    const QByteArray& written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = m_failAfter - m_written.size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 accepted = qMin(room, size);
        m_written.append(data, accepted);
        return accepted;
    }

private:
    qint64 m_failAfter;
    QByteArray m_written;
};
