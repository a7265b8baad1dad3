#include "MovieCommands.h"

#include "ActionSet.h"
#include "AppSettings.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "DlPosterForm.h"
#include "GatewayClient.h"
#include "GatewayOptionsForm.h"
#include "MessageService.h"
#include "MovieRecord.h"
#include "MovieWizardForm.h"
#include "ProgressDlForm.h"

#include <QAction>
#include <QNetworkAccessManager>

MovieCommands::MovieCommands(CatalogueModel* model, ActionSet* actions, AppSettings* settings, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_actions(actions)
    , m_settings(settings)
    , m_window(window)
    , m_network(new QNetworkAccessManager(this))
    , m_gateway(new GatewayClient(m_network, this))
    , m_progress(new ProgressDlForm(window))
    , m_wizard(new MovieWizardForm(model, m_gateway, m_progress, window))
    , m_poster(new DlPosterForm(model, m_gateway, m_progress, window))
{
    m_gateway->setBaseAddress(settings->gatewayAddress());
    QAction* options = actions->make(QStringLiteral("OptionsItem"), QStringLiteral("Параметры..."),
                                     QStringLiteral("Адрес шлюза сведений о фильмах"));
    connect(options, &QAction::triggered, this, &MovieCommands::optionsItemClick);
    QAction* edit = actions->get(QStringLiteral("MovieEditButton"));
    edit->setEnabled(false);
    connect(edit, &QAction::triggered, this, &MovieCommands::movieEditButtonClick);
    connect(actions->get(QStringLiteral("LoadPosterButton")), &QAction::triggered, this,
            &MovieCommands::loadPosterButtonClick);
}

MovieCommands::~MovieCommands()
{
    delete m_wizard;
    delete m_poster;
}

GatewayOptionsForm* MovieCommands::optionsForm()
{
    if (!m_optionsForm) {
        m_optionsForm = new GatewayOptionsForm(m_settings, m_gateway, m_progress, m_window);
        connect(m_optionsForm, &QDialog::accepted, this,
                [this] { m_gateway->setBaseAddress(m_settings->gatewayAddress()); });
    }
    return m_optionsForm;
}

void MovieCommands::editFromDiskEditor(bool newRecord, std::function<void(bool formEmpty)> closed)
{
    m_wizard->editRecord(newRecord, std::move(closed));
}

void MovieCommands::movieEditButtonClick()
{
    Dataset* movie = m_model->data()->movieTable();
    if (!movie->isOpen() || m_model->data()->conTable()->isEmpty())
        return;
    QString error;
    if (!MovieRecord::beginEdit(movie, QVariant(), nullptr, &error)) {
        MessageService::error(m_window, QStringLiteral("Не удалось открыть информацию о фильме."), error);
        return;
    }
    m_wizard->editRecord(false, [this, movie](bool empty) {
        QString failure;
        if (!MovieRecord::finishEdit(movie, empty, &failure)) {
            movie->cancel();
            MessageService::error(m_window, QStringLiteral("Не удалось сохранить информацию о фильме."), failure);
        }
        m_model->notifyMovieChanged();
    });
}

void MovieCommands::loadPosterButtonClick()
{
    m_poster->showPosters();
}

void MovieCommands::optionsItemClick()
{
    optionsForm()->open();
}
