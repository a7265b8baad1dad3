#include "GatewayOptionsForm.h"

#include "AppSettings.h"
#include "GatewayClient.h"
#include "GatewayPaths.h"
#include "Internet.h"
#include "LocalGateway.h"
#include "MessageService.h"
#include "ProgressDlForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GatewayOptionsForm::GatewayOptionsForm(AppSettings* settings, GatewayClient* gateway, ProgressDlForm* progress,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_settings(settings)
    , m_gateway(gateway)
    , m_progress(progress)
{
    setObjectName(QStringLiteral("GatewayOptionsForm"));
    setWindowTitle(QStringLiteral("Параметры"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("GatewayEdit"));
    m_address->setMinimumWidth(300);
    m_address->setToolTip(QStringLiteral("Адрес шлюза сведений о фильмах: http:// или https://, имя или адрес "
                                         "сервера и порт.\nНапример: ")
                          + Internet::DefaultGatewayBase);
    m_checkButton = new QPushButton(QStringLiteral("Проверить"), this);
    m_checkButton->setObjectName(QStringLiteral("CheckButton"));
    m_checkButton->setAutoDefault(false);
    m_checkButton->setToolTip(QStringLiteral("Отправить шлюзу один поисковый запрос"));
    auto* line = new QHBoxLayout;
    line->addWidget(m_address, 1);
    line->addWidget(m_checkButton);
    form->addRow(QStringLiteral("Адрес шлюза:"), line);
    layout->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("Через шлюз программа находит сведения о фильмах и постеры.\n"
                                           "По умолчанию: ")
                                + Internet::DefaultGatewayBase,
                            this);
    hint->setEnabled(false);
    layout->addWidget(hint);
    m_localStatus = new QLabel(QStringLiteral("Локальный шлюз: проверяется..."), this);
    m_localStatus->setObjectName(QStringLiteral("LocalGatewayLabel"));
    layout->addWidget(m_localStatus);
    auto* config = new QLabel(QStringLiteral("Файл настроек шлюза: ") + GatewayPaths::defaultConfigFile(), this);
    config->setObjectName(QStringLiteral("GatewayConfigLabel"));
    config->setTextInteractionFlags(Qt::TextSelectableByMouse);
    config->setToolTip(QStringLiteral("Здесь шлюз, запущенный программой, берёт источник сведений и ключ к нему"));
    layout->addWidget(config);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &GatewayOptionsForm::okButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_checkButton, &QPushButton::clicked, this, &GatewayOptionsForm::checkButtonClick);
    connect(m_progress, &ProgressDlForm::cancelled, this, [this] {
        if (m_call)
            m_call->abort();
    });
    setFixedSize(sizeHint());
}

QString GatewayOptionsForm::checkTitle()
{
    return QStringLiteral("Матрица");
}

void GatewayOptionsForm::showEvent(QShowEvent* event)
{
    m_address->setText(m_settings->gatewayAddress());
    refreshLocalGatewayStatus();
    QDialog::showEvent(event);
}

void GatewayOptionsForm::refreshLocalGatewayStatus()
{
    m_localStatus->setText(QStringLiteral("Локальный шлюз: проверяется..."));
    QPointer<GatewayOptionsForm> self(this);
    m_gateway->localGateway()->probe([self](bool listening) {
        if (self)
            self->m_localStatus->setText(listening ? QStringLiteral("Локальный шлюз: запущен")
                                                   : QStringLiteral("Локальный шлюз: не запущен"));
    });
}

bool GatewayOptionsForm::addressAccepted()
{
    if (Internet::gatewayUrl(m_address->text()).isValid())
        return true;
    MessageService::warning(this,
                            QStringLiteral("Адрес шлюза должен начинаться с http:// или https:// и называть "
                                           "сервер, например ")
                                + Internet::DefaultGatewayBase);
    return false;
}

void GatewayOptionsForm::checkButtonClick()
{
    if (!addressAccepted())
        return;
    auto* probe = new GatewayClient(m_gateway->network(), this);
    probe->setBaseAddress(m_address->text());
    probe->setLimits(m_gateway->limits());
    // The check may start the local gateway too, and the program's own client keeps it running.
    probe->shareLocalGateway(m_gateway->localGateway());
    GatewayCall* call = probe->search(checkTitle(), probe);
    m_call = call;
    m_progress->start(true, false);
    connect(call, &GatewayCall::finished, this, [this, probe](const Internet::GatewayReply& reply) {
        probe->deleteLater();
        m_progress->finish();
        refreshLocalGatewayStatus();
        using Status = Internet::GatewayReply::Status;
        switch (reply.status) {
        case Status::Success:
        case Status::GatewayError:
            MessageService::information(this, QStringLiteral("Шлюз ответил."));
            break;
        case Status::Failed:
            MessageService::error(this, QStringLiteral("Шлюз не ответил."), MessageService::reasonLine(reply.failure));
            break;
        case Status::Cancelled:
            break;
        }
    });
}

void GatewayOptionsForm::okButtonClick()
{
    if (!addressAccepted())
        return;
    m_settings->setGatewayAddress(m_address->text());
    m_settings->sync();
    accept();
}

void GatewayOptionsForm::done(int result)
{
    if (m_call)
        m_call->abort();
    QDialog::done(result);
}
