#include "GatewayServer.h"

#include "GatewayProtocol.h"
#include "GatewayService.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// How long a refused connection is still read (and what it sends thrown away) before it is closed:
// closing with unread data makes the system reset the connection, and the client would lose the
// refusal it has not read yet.
constexpr int lingerMs = 2000;

void refuseOversized(QTcpSocket* socket)
{
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction(); // drop what the HTTP server kept of the partial request
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    const QByteArray text
        = QStringLiteral("Запрос больше %1 КБ.\n").arg(GatewayServer::maxRequestBytes / 1024).toUtf8();
    socket->write("HTTP/1.1 413 Payload Too Large\r\n"
                  "Content-Type: text/plain; charset=utf-8\r\n"
                  "Connection: close\r\n"
                  "Content-Length: "
                  + QByteArray::number(text.size()) + "\r\n\r\n" + text);
    QTimer::singleShot(lingerMs, socket, [socket] { socket->disconnectFromHost(); });
    socket->readAll();
}

// Counts what each connection sends before the HTTP server buffers it: this handler is connected
// before the server's own, so it sees every block first. The count starts again when a reply has been
// written, which is when a kept-alive connection may send its next request.
class GuardedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        auto received = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
            *received += socket->bytesAvailable();
            if (*received > GatewayServer::maxRequestBytes)
                refuseOversized(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [received] { *received = 0; });
        addPendingConnection(socket);
    }
};

void writeText(QHttpServerResponder& responder, const QString& text, StatusCode status,
               QHttpServerResponder::HeaderList headers = {})
{
    const QByteArray body = (text + QLatin1Char('\n')).toUtf8();
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", "text/plain; charset=utf-8");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeaders(headers);
    responder.writeBody(body);
}

} // namespace

GatewayServer::GatewayServer(GatewayService* service, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_service(service)
{
}

quint16 GatewayServer::listenOn(const QHostAddress& address, quint16 port, QString* error)
{
    auto* server = new GuardedTcpServer(this);
    if (!server->listen(address, port)) {
        *error = server->errorString();
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool GatewayServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.url().path() != QLatin1String(GatewayProtocol::path)) {
        writeText(responder, QStringLiteral("Нет такой страницы."), StatusCode::NotFound);
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        writeText(responder, QStringLiteral("Шлюз принимает только POST."), StatusCode::MethodNotAllowed,
                  { { "Allow", "POST" } });
        return true;
    }
    const bool closeAfter = request.value("connection").compare("close", Qt::CaseInsensitive) == 0;
    auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> alive(socket);
    // The answer may come after the client has gone; its socket is then deleted and nothing is written.
    m_service->answer(request.body(), [shared, alive, closeAfter](const QByteArray& reply) {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        shared->write(reply, { { "Content-Type", "application/json" } }, StatusCode::Ok);
        if (closeAfter)
            alive->disconnectFromHost();
    });
    return true;
}

void GatewayServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    writeText(responder, QStringLiteral("Нет такой страницы."), StatusCode::NotFound);
}
