#pragma once
// ZipWriter: a zip package written with minizip into a seekable QIODevice (minizip goes back to
// complete each entry's local header). Entries are deflated; an entry can be written in pieces, so
// a large part of a document never has to sit in memory whole.
//
// Ownership: the device is the caller's, must be open for writing and stays open after close().
// No exceptions: calls return false and errorString() says why; after a failure only close() and
// the destructor are useful.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

class ZipWriter
{
public:
    explicit ZipWriter(QIODevice* device);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool open();
    /// Entries carry this time (local time, as zip stores it); the current time when not set.
    void setTimestamp(const QDateTime& time) { m_time = time; }
    bool addFile(const QString& name, const QByteArray& data);
    bool beginFile(const QString& name);
    bool write(const QByteArray& data);
    bool endFile();
    /// Writes the central directory. False if anything failed since open().
    bool close();
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& what, int code);

    QIODevice* m_device;
    void* m_zip = nullptr;
    bool m_inFile = false;
    bool m_failed = false;
    QDateTime m_time;
    QString m_error;
};
