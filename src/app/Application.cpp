#include "Application.h"

#include "AppSettings.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "DataFolder.h"
#include "MainForm.h"

#include <QGuiApplication>

static void initResources()
{
    // The resources live in a static library; the linker keeps them only when referenced.
    Q_INIT_RESOURCE(resources);
}

Application::Application(const QStringList& arguments, std::unique_ptr<AppSettings> settings)
    : m_settings(std::move(settings))
{
    initResources();
    // What desktops show for the program in task bars and docks.
    QGuiApplication::setApplicationDisplayName(description());
    m_dataModule = std::make_unique<BaseDataModule>();
    m_catalogue = std::make_unique<CatalogueModel>(m_dataModule.get());
    m_catalogue->setDataFolder(DataFolder::fromArguments(arguments, DataFolder::defaultFolder()));
    m_mainForm = std::make_unique<MainForm>(m_catalogue.get(), m_settings.get());
}

Application::~Application()
{
    // The window goes first: it still listens to the model and the data module while it is destroyed.
    m_mainForm.reset();
    m_catalogue.reset();
    m_dataModule.reset();
}

QString Application::description()
{
    return QStringLiteral("Универсальный каталогизатор дисков");
}
