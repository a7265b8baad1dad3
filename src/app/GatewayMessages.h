#pragma once
// The messages of a gateway call that the windows show, through the program's message seam.

#include "Internet.h"

class QWidget;

namespace GatewayMessages {

/// ShowGatewayError: the message of a gateway error number, or nothing for a number without one.
void showGatewayError(QWidget* parent, int errorNumber);
/// "Не удалось соединиться с сервером!": no connection, a bad status, an unreadable reply, a time-out.
void showConnectionFailed(QWidget* parent, const QString& why = QString());
/// What a finished call says to the user: nothing for success or a cancelled call.
void showFailure(QWidget* parent, const Internet::GatewayReply& reply);

} // namespace GatewayMessages
