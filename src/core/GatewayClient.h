#pragma once
// The program's way to the web-service gateway: the endpoint made from the base address in the
// settings, the limits every call gets, and the three methods the program calls. Each call is a
// GatewayCall of its own, owned by the caller's parent object; the client keeps no state between calls.

#include "GatewayCall.h"

#include <QObject>
#include <QUrl>

class LocalGateway;
class QNetworkAccessManager;

class GatewayClient : public QObject
{
    Q_OBJECT
public:
    /// network: borrowed, must outlive the client and its calls.
    explicit GatewayClient(QNetworkAccessManager* network, QObject* parent = nullptr);

    QNetworkAccessManager* network() const { return m_network; }
    /// The gateway's base address ("http://host:port"); the endpoint is invalid for anything but
    /// http and https, and every call then fails.
    void setBaseAddress(const QString& base);
    QString baseAddress() const { return m_base; }
    QUrl endpoint() const { return m_endpoint; }
    /// Time-out and size limit of every call (tests shorten the time-out).
    void setLimits(const NetworkTransfer::Limits& limits) { m_limits = limits; }
    const NetworkTransfer::Limits& limits() const { return m_limits; }

    /// "kpSearch" with the title as typed.
    GatewayCall* search(const QString& title, QObject* parent);
    /// "kpGetMovie" with a search result's id.
    GatewayCall* getMovie(qint64 id, QObject* parent);
    /// "kpGetPosters" with a search result's id as text.
    GatewayCall* getPosters(const QString& id, QObject* parent);
    GatewayCall* call(const QString& method, const QString& args, QObject* parent);

    /// The gateway started here when a call to its address is refused; the client's own unless
    /// another client's is shared (borrowed, must outlive this client), so one gateway serves all.
    LocalGateway* localGateway() const { return m_local; }
    void shareLocalGateway(LocalGateway* local) { m_local = local; }

private:
    QNetworkAccessManager* m_network;
    QString m_base;
    QUrl m_endpoint;
    NetworkTransfer::Limits m_limits;
    LocalGateway* m_local;
};
