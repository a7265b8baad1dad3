#include "GatewayMessages.h"

#include "MessageService.h"

namespace GatewayMessages {

void showGatewayError(QWidget* parent, int errorNumber)
{
    const Internet::GatewayErrorMessage message = Internet::gatewayErrorMessage(errorNumber);
    if (!message.shown)
        return;
    const auto icon = message.icon == Internet::GatewayErrorMessage::Icon::Error ? MessageService::Icon::Error
                                                                                 : MessageService::Icon::Information;
    MessageService::instance()->showMessage(parent, icon, message.caption, message.text, QMessageBox::Ok,
                                            QMessageBox::Ok);
}

void showConnectionFailed(QWidget* parent, const QString& why)
{
    MessageService::error(parent, Internet::ConnectionFailedText, MessageService::reasonLine(why));
}

void showFailure(QWidget* parent, const Internet::GatewayReply& reply)
{
    using Status = Internet::GatewayReply::Status;
    if (reply.status == Status::GatewayError)
        showGatewayError(parent, reply.errorNumber);
    else if (reply.status == Status::Failed)
        showConnectionFailed(parent, reply.failure);
}

} // namespace GatewayMessages
