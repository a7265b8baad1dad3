#pragma once
// The HTTP side of the gateway: Qt HTTP Server on one address, answering POST on the protocol's one
// path through GatewayService. Every other path is 404, every other method on the path 405. A request
// (request line, headers and body together) may not exceed maxRequestBytes: a connection that sends
// more is answered 413 and closed, before the server buffers more of it.

#include <QAbstractHttpServer>
#include <QHostAddress>

class GatewayService;
class QTcpSocket;

class GatewayServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    static constexpr qint64 maxRequestBytes = 64 * 1024;

    explicit GatewayServer(GatewayService* service, QObject* parent = nullptr);

    /// Starts listening; returns the port (the one chosen when port is 0), or 0 with the reason.
    quint16 listenOn(const QHostAddress& address, quint16 port, QString* error);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    GatewayService* m_service;
};
