#include "GatewayClient.h"

#include "LocalGateway.h"

GatewayClient::GatewayClient(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_local(new LocalGateway(this))
{
    setBaseAddress(Internet::DefaultGatewayBase);
}

void GatewayClient::setBaseAddress(const QString& base)
{
    m_base = base;
    m_endpoint = Internet::gatewayUrl(base);
}

GatewayCall* GatewayClient::search(const QString& title, QObject* parent)
{
    return call(QStringLiteral("kpSearch"), Internet::searchArgument(title), parent);
}

GatewayCall* GatewayClient::getMovie(qint64 id, QObject* parent)
{
    return call(QStringLiteral("kpGetMovie"), Internet::movieArgument(id), parent);
}

GatewayCall* GatewayClient::getPosters(const QString& id, QObject* parent)
{
    return call(QStringLiteral("kpGetPosters"), Internet::postersArgument(id), parent);
}

GatewayCall* GatewayClient::call(const QString& method, const QString& args, QObject* parent)
{
    return new GatewayCall(m_network, m_endpoint, method, args, m_limits, parent, m_local);
}
