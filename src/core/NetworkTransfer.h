#pragma once
// What every network call of the program shares: one QNetworkReply watched by a watchdog that ends
// the call when nothing arrived for the time-out (no reply started, or the data stopped), a limit on
// the bytes taken, and cancellation by the user. Nothing here blocks: the call reports its end by a
// signal of the subclass, always after the call has returned to the event loop.
//
// Ownership: the reply belongs to the QNetworkAccessManager until the transfer ends, then it is
// deleted later; the manager is borrowed and must outlive the transfer.

#include "Internet.h"

#include <QObject>
#include <QNetworkReply>
#include <QPointer>

#include <functional>

class QTimer;

class NetworkTransfer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int timeoutMs = Internet::DefaultTimeoutMs;
        qint64 maxBytes = Internet::DefaultMaxBytes;
    };

    ~NetworkTransfer() override;

    bool isRunning() const { return !m_ended; }
    const Limits& limits() const { return m_limits; }

public slots:
    /// The user ends the call: the reply is dropped and the subclass reports it as cancelled.
    void abort();

protected:
    enum class Ending { TimedOut, Cancelled, TooLarge };

    NetworkTransfer(const Limits& limits, QObject* parent);

    /// Starts watching a reply just made; its data, its end and its silence come to the handlers.
    void watch(QNetworkReply* reply);
    QNetworkReply* reply() const { return m_reply; }
    /// Bytes taken from the reply so far (read by the subclass through takeData()).
    qint64 received() const { return m_received; }
    /// Reads what the reply has; false (and the transfer ended as TooLarge) past the limit.
    bool takeData(QByteArray* data);
    /// Stops watching and drops the reply; the transfer counts as ended.
    void stop();
    /// Drops the reply but not the transfer (a call about to be made again): the watchdog keeps
    /// counting, and abort() still ends the transfer.
    void dropReply();
    /// Calls a handler once the caller is back in the event loop (a failure found before any reply).
    void later(std::function<void()> handler);

    /// Data arrived (the watchdog was restarted already).
    virtual void replyReadyRead() { }
    /// The reply's headers arrived.
    virtual void replyMetaData() { }
    /// The reply finished on its own (its error() tells how).
    virtual void replyFinished() = 0;
    /// The transfer ended for one of the reasons above; the reply is already dropped.
    virtual void transferEnded(Ending why) = 0;

    /// A text for people saying why a transfer ended.
    QString endingText(Ending why) const;

private:
    void watchdogFired();
    void end(Ending why);

    Limits m_limits;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_watchdog;
    qint64 m_received = 0;
    bool m_ended = false;
};
