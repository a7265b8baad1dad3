#pragma once
// DownloadFile: copies the resource at an http or https address into a file as the data arrives,
// reporting progress against the size the caller expects, and finished() once, after returning to
// the event loop. The file is written through QSaveFile: it appears (or replaces an older one) only
// when the transfer is complete, so a failed, timed-out, cancelled or oversized download leaves
// nothing behind. A server's error page is data like any other; the callers find out when the file
// is not a picture.
//
// Redirects are followed only to http and https addresses.

#include "NetworkTransfer.h"

#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;
class QSaveFile;

class FileDownload : public NetworkTransfer
{
    Q_OBJECT
public:
    struct Result
    {
        enum class Status {
            Done, ///< the whole resource is in the file
            CannotOpen, ///< the address could not be opened (or is not http/https): no file
            WriteFailed, ///< the file could not be created or written
            Failed, ///< the transfer broke off, timed out or grew past the limit
            Cancelled, ///< the user ended it
        };
        Status status = Status::Failed;
        QString error; ///< why, for people (Russian)
        bool ok() const { return status == Status::Done; }
    };

    /// totalSize serves only the progress: bytes expected, as an unsigned 32-bit count (-1, an
    /// unknown size, is the largest such count, so the progress stays at 0 until the end; 0 as well).
    FileDownload(QNetworkAccessManager* network, const QUrl& url, const QString& path, qint64 totalSize,
                 const Limits& limits = Limits(), QObject* parent = nullptr);
    ~FileDownload() override;

    QString path() const { return m_path; }
    const Result& result() const { return m_result; }
    /// Percent of totalSize received: count * 100 / totalSize in whole numbers (may pass 100 when
    /// the caller's size was too small).
    static int percentOf(qint64 received, qint64 totalSize);

    /// The GET request of every download: the program's file name as agent, redirects checked.
    static QNetworkRequest downloadRequest(const QUrl& url);
    /// Lets a reply follow a redirect only to an http or https address.
    static void guardRedirects(QNetworkReply* reply);

signals:
    void progressChanged(int percent);
    void finished(const FileDownload::Result& result);

protected:
    void replyReadyRead() override;
    void replyFinished() override;
    void transferEnded(Ending why) override;

private:
    bool writeAvailable();
    bool openFile();
    void complete(Result::Status status, const QString& error = QString());

    QString m_path;
    qint64 m_totalSize;
    std::unique_ptr<QSaveFile> m_file;
    Result m_result;
};
