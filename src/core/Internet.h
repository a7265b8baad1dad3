#pragma once
// The web-service gateway protocol and the rules of every network fetch, as pure functions: how a
// call's form fields are built and encoded, how a reply is read, what a gateway error number says,
// how text taken from the movie site is cleaned, and which addresses may be fetched at all. The
// calls themselves (GatewayCall, RemoteFileSize, FileDownload) go through QNetworkAccessManager and
// use these; the companion gateway's tests use them to read what the client sends.
//
// The gateway talks Windows-1251: a request carries cp1251 bytes percent-encoded twice, and a reply
// body is read byte for byte as cp1251 whatever character set it declares, so non-ASCII text may
// arrive either as cp1251 bytes or as JSON \u escapes.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Internet {

/// The one service of the gateway that the program calls.
inline const QString ServiceName = QStringLiteral("KVRService");
/// Appended to the gateway's base address (a setting of the program).
inline const QString GatewayPath = QStringLiteral("/soft/Diskarium/flash2php/gateway.php");
/// The companion gateway program listens here unless the settings say otherwise.
inline const QString DefaultGatewayBase = QStringLiteral("http://127.0.0.1:8150");
/// The movie site behind the gateway, as named in messages.
inline const QString MovieSiteDomain = QStringLiteral("www.kinopoisk.ru");
/// What every caller shows when a call failed below the gateway protocol.
inline const QString ConnectionFailedText = QStringLiteral("Не удалось соединиться с сервером!");

/// A call fails when nothing arrived for this long (no reply started, or the data stopped).
constexpr int DefaultTimeoutMs = 30000;
/// The largest gateway reply or downloaded file taken; posters are a few megabytes at most.
constexpr qint64 DefaultMaxBytes = 32 * 1024 * 1024;

/// Only http and https addresses with a host are ever fetched; anything else (file:, ftp:, data:,
/// a relative address) is refused like an address that cannot be opened.
bool isFetchable(const QUrl& url);

/// The gateway endpoint for a base address such as "http://127.0.0.1:8150" (a trailing "/" is
/// dropped); invalid when the base is not an http or https address with a host, or carries a query.
QUrl gatewayUrl(const QString& base);

// --- request ---------------------------------------------------------------------------------------

/// The argument array contents of "kpSearch": the title as typed, as a JSON string whose double
/// quotes and backslashes are escaped with a backslash and nothing else.
QString searchArgument(const QString& title);
/// "kpGetMovie": the id as a bare decimal integer.
QString movieArgument(qint64 id);
/// "kpGetPosters": the id's text between double quotes, unescaped.
QString postersArgument(const QString& id);

/// BuildGatewayFields: "service=" + service, "method=" + method, "params=" + UrlEncodeParam of
/// "[" + args + "]", in this order.
QStringList buildGatewayFields(const QString& service, const QString& method, const QString& args);

/// UrlEncodeParam, the first encoding layer: the text as cp1251 bytes ("?" for a character the code
/// page lacks), letters, digits and - . / : ; = ? _ kept, every other byte as "%" and two upper-case
/// hex digits.
QByteArray urlEncodeParam(const QString& text);

/// The body PostForm sends: the fields joined by "&", the part of each after its first "=" encoded
/// by the form rule (* # % < > blank [ ] and every byte outside 33..128 as "%XX").
QByteArray formBody(const QStringList& fields);

/// What the gateway does with a params field: form-decode, percent-decode once more, read as cp1251.
/// The inverse of the two layers; for the gateway program and for tests.
QString decodeParams(const QByteArray& formValue);

// --- reply -----------------------------------------------------------------------------------------

/// A reply body read as the gateway client reads it: each byte a cp1251 character.
QString replyText(const QByteArray& body);

struct GatewayReply
{
    enum class Status {
        Success, ///< success true, the payload member present
        GatewayError, ///< success false with an error number
        Failed, ///< no connection, a bad status, a time-out, or a reply that is not a gateway reply
        Cancelled, ///< the user ended the call
    };
    Status status = Status::Failed;
    int errorNumber = 0;
    QJsonArray list; ///< payload of "kpSearch" and "kpGetPosters"
    QJsonObject movie; ///< payload of "kpGetMovie"
    QString failure; ///< why a call failed, for people (Russian)
};

/// Reads a complete reply body: a JSON object with a boolean "success"; when true, the payload
/// member (payload "list" must be an array, "movie" an object); when false, an integer "errno".
GatewayReply readGatewayReply(const QByteArray& body, const QString& payloadMember);
/// The payload member a method answers with: "movie" for "kpGetMovie", "list" otherwise.
QString payloadMemberFor(const QString& method);

/// Text the program uses as its own (menu captions, identifiers, addresses) passed through cp1251,
/// as the gateway protocol defines it: a character the code page lacks becomes "?".
QString toSystemText(const QString& text);

/// Member readers with the protocol's defaults: an absent or null member reads as "", 0 or 0.0. A
/// number and the text of a number both serve; *ok turns false for a value of another kind.
QString textOf(const QJsonValue& value);
qint64 integerOf(const QJsonValue& value, bool* ok = nullptr);
/// Numbers in text use "." as the decimal separator, whatever the locale.
double numberOf(const QJsonValue& value, bool* ok = nullptr);

/// ShowGatewayError as data: the message a gateway error number is shown with, or none.
struct GatewayErrorMessage
{
    enum class Icon { Information, Error };
    bool shown = false;
    QString text;
    QString caption;
    Icon icon = Icon::Error;
};
GatewayErrorMessage gatewayErrorMessage(int errorNumber);

// --- movie site text -------------------------------------------------------------------------------

/// CleanWebText: numeric character references first (the low eight bits of the number read as a
/// cp1251 byte), then the fixed replacements in their order ("<br>" variants to a carriage return,
/// the named entities the movie site uses).
QString cleanWebText(const QString& text);

} // namespace Internet
