#pragma once
// GetRemoteFileSize: the size a server announces for an address (its Content-Length), read from
// the headers of a GET whose body is never read. -1 for a missing header, text that is not a
// number, a failed or timed-out request, or an address that is not http or https. Reports once, by
// finished(), after returning to the event loop.

#include "NetworkTransfer.h"

#include <QUrl>

class QNetworkAccessManager;

class RemoteFileSize : public NetworkTransfer
{
    Q_OBJECT
public:
    RemoteFileSize(QNetworkAccessManager* network, const QUrl& url, const Limits& limits = Limits(),
                   QObject* parent = nullptr);

    qint64 size() const { return m_size; }

signals:
    void finished(qint64 size);

protected:
    void replyMetaData() override;
    void replyFinished() override;
    void transferEnded(Ending why) override;

private:
    void complete(qint64 size);

    qint64 m_size = -1;
};
