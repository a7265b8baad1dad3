#pragma once
// The main window's commands that save and load the whole catalogue: a copy in a folder, a backup
// archive, and the automatic backup at close with its settings window.
//
// Data flow: every load first builds the new catalogue in a staging folder inside the data folder
// (CatalogueCopy, BackupArchive) and checks that it opens; only then is the catalogue closed, the
// staging folder swapped in and the catalogue reopened. Every failure before the swap leaves the data
// folder as it was and the catalogue reopened. Saves go to temporary files that are renamed into place
// only when complete.
//
// Ownership: a child of the main window. It closes and reopens the catalogue through the catalogue
// model, whose signals bring the windows into their working or disabled state. It owns the progress
// window and the settings window of the automatic backup. Every message and file dialog goes through
// MessageService.

#include <QObject>
#include <QString>

#include <functional>

class AutoBackUpForm;
class AppSettings;
class CatalogueModel;
class QWidget;
class ProgressBkForm;

class BackupCommands : public QObject
{
    Q_OBJECT
public:
    BackupCommands(CatalogueModel* model, AppSettings* settings, QWidget* window);
    ~BackupCommands() override;

    /// SaveBackup: writes a backup archive of the data folder to archivePath, with the progress window
    /// up and the main window disabled. The catalogue is closed meanwhile and reopened if it was open.
    /// Files whose names an archive cannot hold are left out and named in a warning.
    bool saveBackup(const QString& archivePath);
    /// RestoreBackup: replaces the catalogue by the content of the archive. On failure the data folder
    /// is as it was and the catalogue is reopened.
    bool restoreBackup(const QString& archivePath);
    /// DeleteFolderTree: see CatalogueCopy::deleteFolderTree.
    static bool deleteFolderTree(const QString& folder);

    /// Why the last command failed (English, shown as the details of its message).
    QString lastError() const { return m_lastError; }
    bool isBusy() const { return m_busy; }
    ProgressBkForm* progressBkForm() const { return m_progressBkForm; }
    AutoBackUpForm* autoBackUpForm() const { return m_autoBackUpForm; }

public slots:
    void saveButtonClick();
    void loadButtonClick();
    void saveBkButtonClick();
    void loadBkButtonClick();
    void autoBkButtonClick();
    /// RunAutoBackup: the automatic backup, if due; the last step of closing the main window.
    void runAutoBackup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyScope;

    bool progress(qint64 done, qint64 total);
    bool isDatabaseOpen() const;
    /// Fills a staging folder with what the data folder is to hold; false with *error on failure.
    using Stage = std::function<bool(const QString& stagingFolder, QString* error)>;
    /// The common part of both loads: stages, checks, swaps in and reopens. Returns whether the new
    /// catalogue is in place and open.
    bool replaceCatalogue(const QString& caption, const Stage& stage);
    /// Opens the catalogue again; on failure its reason is kept in *error.
    bool reopen(QString* error = nullptr);

    CatalogueModel* m_model;
    AppSettings* m_settings;
    QWidget* m_window;
    ProgressBkForm* m_progressBkForm;
    AutoBackUpForm* m_autoBackUpForm;
    QString m_lastError;
    bool m_busy = false;
};
