#pragma once
// A real HTTP server on 127.0.0.1 for the network tests, over QTcpServer so that a test sees the
// request's bytes exactly as they came and decides the reply's bytes itself: a whole answer, an
// answer that stops half-way, or none at all (the connection left open and silent). It reads a
// request's head up to the blank line and its body by Content-Length; each connection is answered
// once and closed, unless the handler keeps it open.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>

class LocalHttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray raw; ///< every byte received: request line, headers, body
        QByteArray requestLine;
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; ///< names in lower case
        QByteArray body;
    };
    struct Reply
    {
        QByteArray bytes; ///< sent as they are
        bool close = true; ///< false: the connection stays open and silent afterwards
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LocalHttpServer(QObject* parent = nullptr)
        : QObject(parent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~LocalHttpServer() override
    {
        for (const QPointer<QTcpSocket>& socket : m_open) {
            if (socket)
                socket->abort();
        }
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QUrl url(const QString& path) const { return QUrl(base() + path); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    QList<Request> requests;

    /// A complete answer with a status, a content type and a body; Content-Length is sent unless
    /// withLength is false (the end of the body is then the end of the connection).
    static Reply answer(int status, const QByteArray& body,
                        const QByteArray& contentType = QByteArrayLiteral("application/json"), bool withLength = true,
                        const QByteArray& extraHeaders = QByteArray())
    {
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
        if (!contentType.isEmpty())
            bytes += "Content-Type: " + contentType + "\r\n";
        if (withLength)
            bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        bytes += extraHeaders;
        bytes += "Connection: close\r\n\r\n";
        bytes += body;
        return { bytes, true };
    }
    /// No answer at all: the connection is accepted and stays silent.
    static Reply silence() { return { QByteArray(), false }; }

private:
    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            m_open << socket;
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                Request request;
                const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
                request.requestLine = lines.value(0).trimmed();
                const QList<QByteArray> parts = request.requestLine.split(' ');
                request.method = parts.value(0);
                request.path = parts.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                const qsizetype length = request.headers.value("content-length", "0").toLongLong();
                if (buffer->size() < headEnd + 4 + length)
                    return;
                request.body = buffer->mid(headEnd + 4, length);
                request.raw = buffer->left(headEnd + 4 + length);
                buffer->clear();
                requests << request;
                const Reply reply = m_handler ? m_handler(request) : answer(404, QByteArray());
                if (!reply.bytes.isEmpty())
                    socket->write(reply.bytes);
                if (reply.close)
                    socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<QPointer<QTcpSocket>> m_open;
};
