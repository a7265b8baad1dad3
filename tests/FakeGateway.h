#pragma once
// A stand-in for the web-service gateway on 127.0.0.1: it reads the three form fields as the gateway
// does (params percent-decoded twice, cp1251) and answers from the replies in tests/data/gateway/replies,
// sent as cp1251 bytes. "kpSearch" answers search-<name>.json for the titles it was given, else no
// result; "kpGetMovie" answers movie-<id>.json, else error number 2. A test may put any reply in
// place of one of these, or have the gateway keep silent.

#include "Cp1251.h"
#include "Internet.h"
#include "LocalHttpServer.h"
#include "TestConfig.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

class FakeGateway
{
public:
    FakeGateway()
    {
        m_server.setHandler([this](const LocalHttpServer::Request& request) { return answer(request); });
    }

    QString base() const { return m_server.base(); }
    bool isListening() const { return m_server.isListening(); }

    /// "kpSearch" for this title answers search-<name>.json.
    void addSearch(const QString& title, const QString& name) { m_searches.insert(title, name); }
    /// Replaces the answer of a call ("kpGetMovie", "301") by these bytes, sent as they are.
    void setReply(const QString& method, const QString& argument, const QByteArray& body)
    {
        m_replies.insert(method + QLatin1Char(' ') + argument, body);
    }
    void setSilent(bool silent) { m_silent = silent; }

    /// The calls received, as "method argument" (the argument array's one element).
    QStringList calls;

    static QByteArray file(const QString& name)
    {
        QFile f(QStringLiteral(DISKARIUM_TEST_DATA_DIR "/gateway/replies/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return Cp1251::fromUnicode(QString::fromUtf8(f.readAll()));
    }

private:
    LocalHttpServer::Reply answer(const LocalHttpServer::Request& request)
    {
        QHash<QString, QByteArray> fields;
        for (const QByteArray& field : request.body.split('&')) {
            const qsizetype equals = field.indexOf('=');
            fields.insert(QString::fromLatin1(field.left(equals)), field.mid(equals + 1));
        }
        const QString method = QString::fromLatin1(fields.value(QStringLiteral("method")));
        const QJsonArray args
            = QJsonDocument::fromJson(Internet::decodeParams(fields.value(QStringLiteral("params"))).toUtf8()).array();
        const QString argument = Internet::textOf(args.first());
        calls << method + QLatin1Char(' ') + argument;
        if (m_silent)
            return LocalHttpServer::silence();
        const QString key = method + QLatin1Char(' ') + argument;
        QByteArray body;
        if (m_replies.contains(key))
            body = m_replies.value(key);
        else if (method == QLatin1String("kpSearch"))
            body = file(QStringLiteral("search-%1.json").arg(m_searches.value(argument, QStringLiteral("nothing"))));
        else if (method == QLatin1String("kpGetMovie"))
            body = file(QStringLiteral("movie-%1.json").arg(argument));
        if (body.isEmpty())
            body = R"({"success":false,"errno":2})";
        return LocalHttpServer::answer(200, body, "text/html; charset=windows-1251");
    }

    LocalHttpServer m_server;
    QHash<QString, QString> m_searches;
    QHash<QString, QByteArray> m_replies;
    bool m_silent = false;
};
