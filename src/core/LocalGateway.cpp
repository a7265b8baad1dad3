#include "LocalGateway.h"

#include "GatewayPaths.h"
#include "Internet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

namespace {

bool isThisComputer(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

LocalGateway::LocalGateway(QObject* parent)
    : QObject(parent)
    , m_base(Internet::DefaultGatewayBase)
    , m_poll(new QTimer(this))
{
    m_poll->setSingleShot(true);
    m_poll->setInterval(PollIntervalMs);
    connect(m_poll, &QTimer::timeout, this, &LocalGateway::poll);
}

LocalGateway::~LocalGateway()
{
    // The gateway was the program's helper: it goes with the program rather than holding the port.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->terminate();
        if (!m_process->waitForFinished(2000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString LocalGateway::findProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(GatewayPaths::ProgramName);
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    return QStandardPaths::findExecutable(GatewayPaths::ProgramName);
}

void LocalGateway::setProgram(const QString& path)
{
    m_program = path;
}

QString LocalGateway::program() const
{
    return m_program.isEmpty() ? findProgram() : m_program;
}

void LocalGateway::setBaseAddress(const QString& base)
{
    m_base = base;
}

bool LocalGateway::serves(const QUrl& endpoint) const
{
    const QUrl own = Internet::gatewayUrl(m_base);
    return own.isValid() && endpoint.isValid() && own.scheme() == QLatin1String("http") && isThisComputer(own.host())
        && endpoint.adjusted(QUrl::NormalizePathSegments) == own;
}

bool LocalGateway::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void LocalGateway::start()
{
    if (m_waiting)
        return;
    m_waiting = true;
    m_attempts = 0;
    if (isRunning()) {
        poll();
        return;
    }
    const QString path = program();
    const QUrl own(m_base);
    if (path.isEmpty() || !own.isValid()) {
        // Answered later, as every other start is: the caller may still be wiring itself up.
        QTimer::singleShot(0, this, [this] {
            finish(false, QStringLiteral("программа %1 не найдена").arg(GatewayPaths::ProgramName));
        });
        return;
    }
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
    }
    m_process = new QProcess(this);
    m_process->setProgram(path);
    const QString listen = own.host() + QLatin1Char(':') + QString::number(own.port(80));
    m_process->setArguments({ QStringLiteral("--listen"), listen });
    // Its greeting is of no use here; its warnings (a key file others can read) still reach the
    // terminal the program was started from.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The gateway goes when the program goes, however it ends (a crash or a kill included): the
    // kernel sends it SIGTERM when its parent dies. A parent gone before that was set means now.
    const pid_t parent = getpid();
    m_process->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
    });
#endif
    connect(m_process, &QProcess::started, this, [this] { poll(); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false, m_process->errorString());
    });
    connect(m_process, &QProcess::finished, this, [this](int code) {
        m_poll->stop();
        finish(false, QStringLiteral("программа %1 завершилась с кодом %2").arg(GatewayPaths::ProgramName).arg(code));
    });
    m_process->start();
}

void LocalGateway::poll()
{
    if (!m_waiting)
        return;
    ++m_attempts;
    probe([this](bool listening) {
        if (!m_waiting)
            return;
        if (listening)
            finish(true, QString());
        else if (m_attempts >= PollAttempts || (m_process && !isRunning()))
            finish(false, QStringLiteral("шлюз не открыл порт"));
        else
            m_poll->start();
    });
}

void LocalGateway::probe(std::function<void(bool listening)> answer)
{
    const QUrl own(m_base);
    auto* socket = new QTcpSocket(this);
    auto answered = std::make_shared<bool>(false);
    auto reply = [socket, answered, answer](bool listening) {
        if (*answered)
            return;
        *answered = true;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        answer(listening);
    };
    connect(socket, &QTcpSocket::connected, this, [reply] { reply(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [reply] { reply(false); });
    socket->connectToHost(own.host(), quint16(own.port(80)));
}

void LocalGateway::finish(bool ok, const QString& why)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_poll->stop();
    emit ready(ok, why);
}
