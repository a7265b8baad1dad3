#include "Application.h"

#include "AppSettings.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "DataFolder.h"
#include "MainForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

static void initResources()
{
    // The resources live in a static library; the linker keeps them only when referenced.
    Q_INIT_RESOURCE(resources);
}

// Qt's own texts (standard buttons, "Показать подробности...", the file dialogs, the reasons of file
// errors) in the language of the program's texts, whatever the system's language. Once a process:
// the translator lives as long as the QApplication, through every Application made on it.
static void installQtTranslations()
{
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app)
        return;
    installed = true;
    auto* translator = new QTranslator(app);
    // Without the translation files the texts stay English; the program works the same.
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

Application::Application(const QStringList& arguments, std::unique_ptr<AppSettings> settings)
    : m_settings(std::move(settings))
{
    initResources();
    installQtTranslations();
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
