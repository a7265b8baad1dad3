#include "GatewayProtocol.h"

#include "Cp1251.h"

#include <QJsonDocument>
#include <QList>

namespace GatewayProtocol {

namespace {

    // A control character raw inside a JSON string would fail the parser; outside strings the client
    // writes none, so only string contents are rewritten.
    QString escapeControlsInStrings(const QString& text)
    {
        QString out;
        out.reserve(text.size());
        bool inString = false;
        bool escaped = false;
        for (const QChar c : text) {
            if (inString && c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                escaped = false;
                continue;
            }
            out += c;
            if (escaped)
                escaped = false;
            else if (inString && c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = !inString;
        }
        return out;
    }

    QByteArray formValue(QByteArray value)
    {
        value.replace('+', ' ');
        return QByteArray::fromPercentEncoding(value);
    }

} // namespace

bool decodeArguments(const QByteArray& encoded, QJsonArray* arguments)
{
    const QString text = escapeControlsInStrings(Cp1251::toUnicode(QByteArray::fromPercentEncoding(encoded)));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    *arguments = document.array();
    return true;
}

Call decodeRequest(const QByteArray& body)
{
    Call call;
    bool haveService = false;
    bool haveMethod = false;
    bool haveParams = false;
    for (const QByteArray& field : body.split('&')) {
        const qsizetype equals = field.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = field.left(equals);
        const QByteArray value = formValue(field.mid(equals + 1));
        if (name == "service") {
            call.service = QString::fromLatin1(value);
            haveService = true;
        } else if (name == "method") {
            call.method = QString::fromLatin1(value);
            haveMethod = true;
        } else if (name == "params") {
            haveParams = decodeArguments(value, &call.arguments);
        }
    }
    call.valid = haveService && haveMethod && haveParams;
    return call;
}

QByteArray encodeReply(const QJsonObject& reply)
{
    const QString json = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return out;
}

QJsonObject failure(ErrorNumber number)
{
    return { { QStringLiteral("success"), false }, { QStringLiteral("errno"), int(number) } };
}

QJsonObject listReply(const QJsonArray& list)
{
    return { { QStringLiteral("success"), true }, { QStringLiteral("list"), list } };
}

QJsonObject movieReply(const QJsonObject& movie)
{
    return { { QStringLiteral("success"), true }, { QStringLiteral("movie"), movie } };
}

} // namespace GatewayProtocol
