#pragma once
// "Параметры": where the web-service gateway lives (the settings value "Gateway", an http or https
// base address). "Проверить" makes one search call to the address typed and says whether a gateway
// answered there; OK stores the address. Below, whether the gateway this program starts on its own is
// running, and which configuration file that gateway reads.

#include <QDialog>
#include <QPointer>

class AppSettings;
class GatewayCall;
class GatewayClient;
class ProgressDlForm;
class QLabel;
class QLineEdit;
class QPushButton;

class GatewayOptionsForm : public QDialog
{
    Q_OBJECT
public:
    /// gateway: the program's client, whose network and limits the check uses.
    GatewayOptionsForm(AppSettings* settings, GatewayClient* gateway, ProgressDlForm* progress, QWidget* parent);

    /// The title the check searches for.
    static QString checkTitle();
    void checkButtonClick();
    /// Asks the local gateway's port again; the status line follows when the answer comes.
    void refreshLocalGatewayStatus();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    /// The typed address when it is an http or https one; otherwise says so and answers false.
    bool addressAccepted();
    void okButtonClick();

    AppSettings* m_settings;
    GatewayClient* m_gateway;
    ProgressDlForm* m_progress;
    QLineEdit* m_address;
    QPushButton* m_checkButton;
    QLabel* m_localStatus;
    QPointer<GatewayCall> m_call;
};
