#pragma once
// The gateway protocol as the program's client speaks it: one form POST to one path, carrying the
// service, the method and the argument array in two layers of percent-encoding over cp1251 bytes, and
// a JSON object in reply. These are pure functions; GatewayServer carries the bytes and GatewayService
// answers the calls.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace GatewayProtocol {

/// The one path the gateway answers.
inline constexpr char path[] = "/soft/Diskarium/flash2php/gateway.php";
/// The one service it knows.
inline constexpr char serviceName[] = "KVRService";

/// Error numbers of a reply whose success is false, as the client shows them.
enum ErrorNumber {
    UnknownError = 0, ///< "Неизвестная ошибка.": an unknown service or method, bad arguments, a film not found
    SiteUnreachable = 1, ///< no source configured, or the source could not be reached
    ParseFailure = 2 ///< the source answered with something that cannot be read
};

/// One decoded request. valid is false when the body does not hold the three fields or the argument
/// array is not a JSON array.
struct Call
{
    bool valid = false;
    QString service;
    QString method;
    QJsonArray arguments;
};

/// Decodes a request body: the form (fields split at "&", each value percent-decoded, "+" a blank),
/// then the params value percent-decoded once more, read as cp1251 and parsed as a JSON array.
Call decodeRequest(const QByteArray& body);

/// The second layer alone: percent-decoding, cp1251 and the JSON array. The client escapes only
/// quotes and backslashes in a title, so a control character may stand raw inside a string; it is
/// read as itself.
bool decodeArguments(const QByteArray& encoded, QJsonArray* arguments);

/// The reply body: compact JSON in which every character beyond ASCII is a \u escape, so the bytes
/// read the same as cp1251, UTF-8 or Latin-1.
QByteArray encodeReply(const QJsonObject& reply);

/// {"success": false, "errno": number}
QJsonObject failure(ErrorNumber number);
/// {"success": true, "list": list}
QJsonObject listReply(const QJsonArray& list);
/// {"success": true, "movie": movie}
QJsonObject movieReply(const QJsonObject& movie);

} // namespace GatewayProtocol
