#include "RemoteFileSize.h"

#include "FileDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

RemoteFileSize::RemoteFileSize(QNetworkAccessManager* network, const QUrl& url, const Limits& limits, QObject* parent)
    : NetworkTransfer(limits, parent)
{
    if (!Internet::isFetchable(url)) {
        stop();
        later([this] { complete(-1); });
        return;
    }
    QNetworkReply* reply = network->get(FileDownload::downloadRequest(url));
    FileDownload::guardRedirects(reply);
    watch(reply);
}

void RemoteFileSize::replyMetaData()
{
    const QVariant status = reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // The headers of a redirect are not the resource's: wait for the answer it leads to.
    if (!status.isValid() || (code >= 300 && code < 400))
        return;
    // The header's text, at most 30 characters of it, read as a whole number.
    const QByteArray text = reply()->rawHeader("Content-Length").left(30);
    bool ok = false;
    const qint64 size = text.trimmed().toLongLong(&ok);
    stop();
    complete(ok ? size : -1);
}

void RemoteFileSize::replyFinished()
{
    // Finished before any usable headers: a failed request, or a redirect that was refused.
    if (reply() && reply()->error() == QNetworkReply::NoError)
        replyMetaData();
    if (isRunning()) {
        stop();
        complete(-1);
    }
}

void RemoteFileSize::transferEnded(Ending)
{
    complete(-1);
}

void RemoteFileSize::complete(qint64 size)
{
    m_size = size;
    emit finished(size);
}
