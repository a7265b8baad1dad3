#pragma once
// Builds the program the way it runs: the data module, the catalogue model with the data folder from
// the command line, then the main window, which opens the catalogue when first shown. main() and the
// GUI tests both start the program through here.

#include <QStringList>

#include <memory>

class AppSettings;
class BaseDataModule;
class CatalogueModel;
class MainForm;

class Application
{
public:
    /// arguments: the command line without the program name.
    Application(const QStringList& arguments, std::unique_ptr<AppSettings> settings);
    ~Application();

    MainForm* mainForm() const { return m_mainForm.get(); }
    BaseDataModule* dataModule() const { return m_dataModule.get(); }
    CatalogueModel* catalogue() const { return m_catalogue.get(); }
    AppSettings* settings() const { return m_settings.get(); }

    /// The one-line description shown as the task-bar text.
    static QString description();

private:
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<BaseDataModule> m_dataModule;
    std::unique_ptr<CatalogueModel> m_catalogue;
    std::unique_ptr<MainForm> m_mainForm;
};
