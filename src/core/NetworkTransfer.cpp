#include "NetworkTransfer.h"

#include <QNetworkReply>
#include <QTimer>

NetworkTransfer::NetworkTransfer(const Limits& limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
    , m_watchdog(new QTimer(this))
{
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &NetworkTransfer::watchdogFired);
}

NetworkTransfer::~NetworkTransfer()
{
    // A transfer dropped while running takes its reply with it; nobody is told any more.
    m_ended = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void NetworkTransfer::watch(QNetworkReply* reply)
{
    m_reply = reply;
    // Every sign of life restarts the watchdog: a call fails only after a whole time-out of silence.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_watchdog->start(m_limits.timeoutMs);
        replyMetaData();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        m_watchdog->start(m_limits.timeoutMs);
        replyReadyRead();
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this] { m_watchdog->start(m_limits.timeoutMs); });
    connect(reply, &QNetworkReply::finished, this, [this] {
        if (m_ended)
            return;
        m_watchdog->stop();
        replyFinished();
    });
    m_watchdog->start(m_limits.timeoutMs);
}

bool NetworkTransfer::takeData(QByteArray* data)
{
    if (!m_reply)
        return false;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > m_limits.maxBytes) {
        end(Ending::TooLarge);
        return false;
    }
    *data = chunk;
    return true;
}

void NetworkTransfer::stop()
{
    m_ended = true;
    m_watchdog->stop();
    dropReply();
}

void NetworkTransfer::dropReply()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        // Aborted once control is back in the event loop: a reply must not be aborted inside its
        // own signal (the headers' or the error's).
        QTimer::singleShot(0, reply, [reply] {
            if (reply->isRunning())
                reply->abort();
            reply->deleteLater();
        });
    }
}

void NetworkTransfer::later(std::function<void()> handler)
{
    QTimer::singleShot(0, this, std::move(handler));
}

void NetworkTransfer::abort()
{
    if (!m_ended)
        end(Ending::Cancelled);
}

void NetworkTransfer::watchdogFired()
{
    if (!m_ended)
        end(Ending::TimedOut);
}

void NetworkTransfer::end(Ending why)
{
    stop();
    transferEnded(why);
}

QString NetworkTransfer::endingText(Ending why) const
{
    switch (why) {
    case Ending::TimedOut:
        return QStringLiteral("сервер не отвечает %1 с").arg(m_limits.timeoutMs / 1000.0, 0, 'g', 3);
    case Ending::Cancelled:
        return QStringLiteral("отменено");
    case Ending::TooLarge:
        return QStringLiteral("ответ больше %1 МБ").arg(m_limits.maxBytes / (1024 * 1024));
    }
    return QString();
}
