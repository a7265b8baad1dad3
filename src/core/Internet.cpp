#include "Internet.h"

#include "CatalogueText.h"
#include "Cp1251.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace Internet {

namespace {

    const char HexDigits[] = "0123456789ABCDEF";

    void appendEscaped(QByteArray& out, unsigned char byte)
    {
        out += '%';
        out += HexDigits[byte >> 4];
        out += HexDigits[byte & 0x0F];
    }

    bool keptByFirstLayer(unsigned char b)
    {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '/' || b == ':' || b == ';' || b == '=' || b == '?' || b == '_';
    }

    bool escapedByFormRule(unsigned char b)
    {
        return b == '*' || b == '#' || b == '%' || b == '<' || b == '>' || b == ' ' || b == '[' || b == ']' || b < 33
            || b > 128;
    }

    GatewayReply failed(const QString& why)
    {
        GatewayReply reply;
        reply.status = GatewayReply::Status::Failed;
        reply.failure = why;
        return reply;
    }

} // namespace

bool isFetchable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl gatewayUrl(const QString& base)
{
    QUrl url(base.trimmed(), QUrl::StrictMode);
    if (!isFetchable(url) || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QUrl();
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + GatewayPath);
    return url;
}

QString searchArgument(const QString& title)
{
    return QLatin1Char('"') + CatalogueText::escapeLikePattern(title, CatalogueText::EscapeMode::Quote)
        + QLatin1Char('"');
}

QString movieArgument(qint64 id)
{
    return QString::number(id);
}

QString postersArgument(const QString& id)
{
    return QLatin1Char('"') + id + QLatin1Char('"');
}

QStringList buildGatewayFields(const QString& service, const QString& method, const QString& args)
{
    return { QStringLiteral("service=") + service, QStringLiteral("method=") + method,
             QStringLiteral("params=")
                 + QString::fromLatin1(urlEncodeParam(QLatin1Char('[') + args + QLatin1Char(']'))) };
}

QByteArray urlEncodeParam(const QString& text)
{
    const QByteArray bytes = Cp1251::fromUnicode(text);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (keptByFirstLayer(b))
            out += c;
        else
            appendEscaped(out, b);
    }
    return out;
}

QByteArray formBody(const QStringList& fields)
{
    QByteArray body;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            body += '&';
        const QByteArray field = Cp1251::fromUnicode(fields[i]);
        const int equals = field.indexOf('=');
        if (equals < 0) {
            body += field;
            continue;
        }
        body += field.left(equals + 1);
        for (qsizetype j = equals + 1; j < field.size(); ++j) {
            const auto b = static_cast<unsigned char>(field[j]);
            if (escapedByFormRule(b))
                appendEscaped(body, b);
            else
                body += field[j];
        }
    }
    return body;
}

QString decodeParams(const QByteArray& formValue)
{
    QByteArray once = formValue;
    once.replace('+', ' ');
    return Cp1251::toUnicode(QByteArray::fromPercentEncoding(QByteArray::fromPercentEncoding(once)));
}

QString replyText(const QByteArray& body)
{
    return Cp1251::toUnicode(body);
}

GatewayReply readGatewayReply(const QByteArray& body, const QString& payloadMember)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(replyText(body).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failed(QStringLiteral("ответ шлюза не является объектом JSON"));
    const QJsonObject object = document.object();
    const QJsonValue success = object.value(QStringLiteral("success"));
    bool succeeded = false;
    if (success.isBool())
        succeeded = success.toBool();
    else if (success.isDouble())
        succeeded = success.toDouble() != 0;
    else
        return failed(QStringLiteral("в ответе шлюза нет признака success"));

    GatewayReply reply;
    if (!succeeded) {
        bool ok = false;
        const QJsonValue number = object.value(QStringLiteral("errno"));
        reply.errorNumber = int(integerOf(number, &ok));
        if (number.isUndefined() || number.isNull() || !ok)
            return failed(QStringLiteral("в ответе шлюза нет номера ошибки"));
        reply.status = GatewayReply::Status::GatewayError;
        return reply;
    }
    const QJsonValue payload = object.value(payloadMember);
    if (payloadMember == QLatin1String("movie")) {
        if (!payload.isObject())
            return failed(QStringLiteral("в ответе шлюза нет сведений о фильме"));
        reply.movie = payload.toObject();
    } else {
        if (!payload.isArray())
            return failed(QStringLiteral("в ответе шлюза нет списка"));
        reply.list = payload.toArray();
    }
    reply.status = GatewayReply::Status::Success;
    return reply;
}

QString payloadMemberFor(const QString& method)
{
    return method == QLatin1String("kpGetMovie") ? QStringLiteral("movie") : QStringLiteral("list");
}

QString toSystemText(const QString& text)
{
    return Cp1251::toUnicode(Cp1251::fromUnicode(text));
}

QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

qint64 integerOf(const QJsonValue& value, bool* ok)
{
    bool good = true;
    qint64 result = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        good = std::floor(d) == d && std::fabs(d) < 9.0e15;
        result = good ? qint64(d) : 0;
    } else if (value.isString()) {
        const QString text = value.toString();
        if (!text.isEmpty())
            result = text.toLongLong(&good);
    } else if (!value.isUndefined() && !value.isNull()) {
        good = false;
    }
    if (ok)
        *ok = good;
    return good ? result : 0;
}

double numberOf(const QJsonValue& value, bool* ok)
{
    bool good = true;
    double result = 0;
    if (value.isDouble()) {
        result = value.toDouble();
    } else if (value.isString()) {
        const QString text = value.toString();
        // QString reads numbers in the C locale: "." is the separator and "8,1" is not a number.
        if (!text.isEmpty())
            result = text.toDouble(&good);
    } else if (!value.isUndefined() && !value.isNull()) {
        good = false;
    }
    if (ok)
        *ok = good;
    return good ? result : 0;
}

GatewayErrorMessage gatewayErrorMessage(int errorNumber)
{
    using Icon = GatewayErrorMessage::Icon;
    const QString error = QStringLiteral("Ошибка!");
    const QString attention = QStringLiteral("Внимание!");
    switch (errorNumber) {
    case 0:
        return { true, QStringLiteral("Неизвестная ошибка."), error, Icon::Error };
    case 1:
        return { true, QStringLiteral("Не удалось соединиться с сайтом ") + MovieSiteDomain + QLatin1Char('!'), error,
                 Icon::Error };
    case 2:
        return { true, QStringLiteral("Ошибка парсинга."), attention, Icon::Information };
    case 13:
        return { true, QStringLiteral("Версия программы устарела. Необходимо обновление."), attention,
                 Icon::Information };
    default:
        return {};
    }
}

QString cleanWebText(const QString& text)
{
    QString out = text;
    // Numeric references: the number's low byte is a cp1251 character. Scanning resumes at the
    // inserted character, so a reference that yields "&" may start another one.
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = out.indexOf(QLatin1String("&#"), from);
        if (start < 0)
            break;
        const qsizetype end = out.indexOf(QLatin1Char(';'), start + 2);
        if (end < 0)
            break;
        bool ok = false;
        const QString digits = out.mid(start + 2, end - start - 2);
        bool decimal = !digits.isEmpty();
        for (qsizetype i = 0; i < digits.size() && decimal; ++i)
            decimal
                = digits[i].isDigit() || (i == 0 && (digits[i] == QLatin1Char('-') || digits[i] == QLatin1Char('+')));
        const int number = decimal ? digits.toInt(&ok) : 0;
        const auto byte = static_cast<unsigned char>(number & 0xFF);
        if (!ok || byte == 0) {
            from = start + 2;
            continue;
        }
        out.replace(start, end - start + 1, Cp1251::toUnicode(QByteArray(1, char(byte))));
        from = start;
    }
    static const struct
    {
        const char* from;
        const char16_t* to;
    } replacements[] = {
        { "<br><br>", u"\r" }, { "<br>", u"\r" },    { "<br/>", u"\r" },     { "<br />", u"\r" },     { "<nobr>", u"" },
        { "</nobr>", u"" },    { "&nbsp;", u" " },   { "&hellip;", u"..." }, { "&mdash;", u"-" },     { "&amp;", u"&" },
        { "&laquo;", u"\"" },  { "&raquo;", u"\"" }, { "&quot;", u"\"" },    { "&ordm;", u"\u00B0" },
    };
    for (const auto& r : replacements)
        out.replace(QLatin1String(r.from), QString::fromUtf16(r.to));
    return out;
}

} // namespace Internet
