#include "FileDownload.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <climits>

namespace {
constexpr int MaxRedirects = 5;
}

FileDownload::FileDownload(QNetworkAccessManager* network, const QUrl& url, const QString& path, qint64 totalSize,
                           const Limits& limits, QObject* parent)
    : NetworkTransfer(limits, parent)
    , m_path(path)
    , m_totalSize(totalSize)
{
    if (!Internet::isFetchable(url)) {
        stop();
        later([this] {
            complete(Result::Status::CannotOpen, QStringLiteral("адрес не является адресом http или https"));
        });
        return;
    }
    QNetworkReply* reply = network->get(downloadRequest(url));
    guardRedirects(reply);
    watch(reply);
}

FileDownload::~FileDownload() = default;

QNetworkRequest FileDownload::downloadRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    return request;
}

void FileDownload::guardRedirects(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        // Nothing local is ever read: a redirect to file:, ftp: or data: ends the request.
        if (Internet::isFetchable(reply->url().resolved(target)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
}

int FileDownload::percentOf(qint64 received, qint64 totalSize)
{
    const quint64 total = quint32(totalSize);
    if (total == 0)
        return 0;
    return int(qMin<quint64>(quint64(received) * 100 / total, quint64(INT_MAX)));
}

bool FileDownload::openFile()
{
    if (m_file)
        return true;
    m_file = std::make_unique<QSaveFile>(m_path);
    if (m_file->open(QIODevice::WriteOnly))
        return true;
    const QString error = m_file->errorString();
    m_file.reset();
    stop();
    complete(Result::Status::WriteFailed, error);
    return false;
}

bool FileDownload::writeAvailable()
{
    QByteArray chunk;
    if (!takeData(&chunk))
        return false;
    if (chunk.isEmpty())
        return true;
    if (!openFile())
        return false;
    if (m_file->write(chunk) != chunk.size()) {
        const QString error = m_file->errorString();
        stop();
        complete(Result::Status::WriteFailed, error);
        return false;
    }
    emit progressChanged(percentOf(received(), m_totalSize));
    return true;
}

void FileDownload::replyReadyRead()
{
    writeAvailable();
}

void FileDownload::replyFinished()
{
    QNetworkReply* r = reply();
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // A redirect still standing at the end is one that was not followed (a scheme other than http).
    const bool answered = status.isValid() && (code < 300 || code > 399);
    // Errors below the content errors are the connection's; a status error's page is data.
    const bool connectionFailed
        = r->error() != QNetworkReply::NoError && r->error() < QNetworkReply::ContentAccessDenied;
    const QString errorText = r->errorString();
    if (!answered) {
        stop();
        complete(Result::Status::CannotOpen, errorText);
        return;
    }
    if (!writeAvailable())
        return;
    stop();
    if (connectionFailed) {
        complete(Result::Status::Failed, errorText);
        return;
    }
    // An empty resource still makes an (empty) file.
    if (!openFile())
        return;
    if (!m_file->commit()) {
        const QString error = m_file->errorString();
        m_file.reset();
        complete(Result::Status::WriteFailed, error);
        return;
    }
    m_file.reset();
    complete(Result::Status::Done);
}

void FileDownload::transferEnded(Ending why)
{
    complete(why == Ending::Cancelled ? Result::Status::Cancelled : Result::Status::Failed, endingText(why));
}

void FileDownload::complete(Result::Status status, const QString& error)
{
    // Whatever was written of an unfinished transfer is dropped, and an older file stays as it was.
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_result.status = status;
    m_result.error = error;
    emit finished(m_result);
}
