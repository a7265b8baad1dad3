#pragma once
// The companion gateway on this computer, started by the program when a call to the default local
// address finds nobody listening. The gateway runs as a child of this object (no shell, a fixed
// argument list) and lives as long as the program's client does, so it outlasts the call that
// started it. Nothing blocks: start() reports by ready() once the gateway's port accepts
// connections, or once it is plain that it will not.

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QProcess;
class QTimer;

class LocalGateway : public QObject
{
    Q_OBJECT
public:
    explicit LocalGateway(QObject* parent = nullptr);
    ~LocalGateway() override;

    /// The executable: beside the program's own, else the first on PATH; empty when neither exists.
    static QString findProgram();
    /// The executable start() runs; findProgram() unless set (tests set their own).
    void setProgram(const QString& path);
    QString program() const;

    /// The address this gateway listens on (Internet::DefaultGatewayBase unless set).
    void setBaseAddress(const QString& base);
    QString baseAddress() const { return m_base; }
    /// Whether a call to endpoint is one this object may start a gateway for: exactly the gateway
    /// endpoint of baseAddress(), on this computer.
    bool serves(const QUrl& endpoint) const;

    /// The least time between two tries of the port, and how many tries are made.
    static constexpr int PollIntervalMs = 100;
    static constexpr int PollAttempts = 50;

    /// Starts the gateway, or, when this object's gateway is already running, only waits for its
    /// port. Every start() is answered by one ready() (concurrent starts share one answer).
    void start();
    /// Whether the gateway started by this object is running.
    bool isRunning() const;
    /// Asks the port whether anybody listens there (a gateway started by anyone); answers once.
    void probe(std::function<void(bool listening)> answer);

signals:
    /// ok: the port accepts connections. why: for people, when it does not.
    void ready(bool ok, const QString& why);

private:
    void poll();
    void finish(bool ok, const QString& why);

    QString m_program;
    QString m_base;
    QProcess* m_process = nullptr;
    QTimer* m_poll;
    int m_attempts = 0;
    bool m_waiting = false;
};
