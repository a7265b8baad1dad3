#include "BackupCommands.h"

#include "AppSettings.h"
#include "AutoBackUpForm.h"
#include "AutoBackupSchedule.h"
#include "BackupArchive.h"
#include "BaseDataModule.h"
#include "CatalogueCopy.h"
#include "Clock.h"
#include "Dataset.h"
#include "CatalogueModel.h"
#include "MessageService.h"
#include "ProgressBkForm.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTabWidget>

namespace {

const QString ArchiveFilter = QStringLiteral("Файл резервной копии базы (*.kvb)");

const QString SaveTemplatesQuestion = QStringLiteral("Сохранить шаблоны комментариев вместе с базой данных?");
const QString CopySavedText = QStringLiteral("Копия базы данных успешно сохранена в директорию:\n");
const QString CopyNotSavedText = QStringLiteral("Не удалось сохранить копию базы данных в директорию:\n");
const QString LoadCopyQuestion
    = QStringLiteral("Попытка загрузить новую базу данных приведёт к удалению текущей.\nПродолжить?");
const QString KeepTemplatesQuestion
    = QStringLiteral("Сохранить текущие шаблоны комментариев при загрузке шаблонов из сохранённой копии?\n"
                     "Выберите \"Отмена\", если не хотите загружать шаблоны комментариев.");
const QString CopyLoadedText = QStringLiteral("Копия базы данных успешно загружена из директории:\n");
const QString CopyNotLoadedText = QStringLiteral("Не удалось загрузить копию базы данных из директории:\n");
const QString CopyNotLoadedHint
    = QStringLiteral("Проверьте, что данная директория содержит базу данных правильного формата.");
const QString BackupNotSavedText = QStringLiteral("Не удалось сохранить резервную копию!");
const QString CopyRefusedText = QStringLiteral("Копия базы данных не сохранена.");
const QString NotOpenedReason = QStringLiteral("База данных не открылась. Её копия могла бы оказаться повреждённой и "
                                               "заменить прежнюю, исправную. Загрузите копию или резервную копию.");
const QString BackupSkippedText
    = QStringLiteral("Резервная копия сохранена, но без этих файлов: их имена нельзя записать в архив\n"
                     "(допустимы только символы кодировки Windows-1251, не более 255 байт в имени):\n");
const QString LoadBackupQuestion
    = QStringLiteral("Попытка загрузить базу данных из резервной копии приведёт к удалению текущей.\nПродолжить?");
const QString BackupLoadedText = QStringLiteral("Копия базы данных успешно загружена из резервной копии:\n");
const QString BackupNotLoadedText = QStringLiteral("Не удалось загрузить базу из резервной копии!");

// A folder as the messages show it: with one trailing separator.
QString folderText(const QString& folder)
{
    QString text = QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (!text.endsWith(QDir::separator()))
        text += QDir::separator();
    return text;
}

QMessageBox::StandardButton warningQuestion(QWidget* parent, const QString& text)
{
    return MessageService::instance()->showMessage(parent, MessageService::Icon::Warning, QStringLiteral("Внимание!"),
                                                   text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

} // namespace

class BackupCommands::BusyScope
{
public:
    explicit BusyScope(BackupCommands* commands)
        : m_commands(commands)
        , m_wasBusy(commands->m_busy)
    {
        m_commands->m_busy = true;
    }
    ~BusyScope() { m_commands->m_busy = m_wasBusy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BackupCommands* m_commands;
    bool m_wasBusy;
};

BackupCommands::BackupCommands(CatalogueModel* model, AppSettings* settings, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_settings(settings)
    , m_window(window)
    , m_progressBkForm(new ProgressBkForm(window))
    , m_autoBackUpForm(new AutoBackUpForm(settings, window))
{
    setObjectName(QStringLiteral("BackupCommands"));
    window->installEventFilter(this);
}

BackupCommands::~BackupCommands() = default;

bool BackupCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the window in the middle of a copy would close the catalogue under it.
    if (watched == m_window && event->type() == QEvent::Close && m_busy) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool BackupCommands::deleteFolderTree(const QString& folder)
{
    return CatalogueCopy::deleteFolderTree(folder);
}

bool BackupCommands::progress(qint64 done, qint64 total)
{
    return m_progressBkForm->showBackupProgress(done, total);
}

bool BackupCommands::isDatabaseOpen() const
{
    return m_model->isOpen();
}

bool BackupCommands::reopen(QString* error)
{
    // A first run that never opened a catalogue may still get an empty one, as at start-up.
    return m_model->open(!m_settings->hasWasRun(), error);
}

// --- folder copies -------------------------------------------------------------------------------

void BackupCommands::saveButtonClick()
{
    if (m_busy)
        return;
    if (!m_model->lastOpenSucceeded()) {
        MessageService::error(m_window, CopyRefusedText, NotOpenedReason);
        return;
    }
    const QString target = MessageService::instance()->getExistingDirectory(
        m_window, QStringLiteral("Сохранение копии базы данных..."), QString());
    if (target.isEmpty())
        return;
    const bool withTemplates = MessageService::question(m_window, SaveTemplatesQuestion,
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;

    bool saved = false;
    {
        BusyScope busy(this);
        m_progressBkForm->start(QStringLiteral("Сохранение копии базы данных..."));
        m_window->setEnabled(false);
        m_lastError.clear();
        saved = CatalogueCopy::saveCopy(
            m_model->dataFolder(), target, withTemplates,
            [this](qint64 done, qint64 total) { return progress(done, total); }, &m_lastError);
        m_window->setEnabled(true);
        m_progressBkForm->finish();
    }
    if (saved)
        MessageService::information(m_window, CopySavedText + folderText(target));
    else
        MessageService::error(m_window, CopyNotSavedText + folderText(target), MessageService::reasonLine(m_lastError));
}

void BackupCommands::loadButtonClick()
{
    if (m_busy)
        return;
    const QString source = MessageService::instance()->getExistingDirectory(
        m_window, QStringLiteral("Загрузка копии базы данных..."), QString());
    if (source.isEmpty())
        return;
    if (isDatabaseOpen() && warningQuestion(m_window, LoadCopyQuestion) != QMessageBox::Yes)
        return;

    using CatalogueCopy::TemplatesChoice;
    TemplatesChoice templates = TemplatesChoice::KeepAndLoad;
    if (!QFileInfo(source + QStringLiteral("/Templates")).isDir()) {
        templates = TemplatesChoice::Skip;
    } else if (QFileInfo(m_model->dataFolder() + QStringLiteral("Templates")).isDir()) {
        switch (MessageService::question(m_window, KeepTemplatesQuestion,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes:
            templates = TemplatesChoice::KeepAndLoad;
            break;
        case QMessageBox::No:
            templates = TemplatesChoice::Replace;
            break;
        default:
            templates = TemplatesChoice::Skip;
            break;
        }
    }

    const QString dataFolder = m_model->dataFolder();
    const bool loaded = replaceCatalogue(
        QStringLiteral("Загрузка копии базы данных..."), [&](const QString& staging, QString* error) {
            return CatalogueCopy::stageCopy(
                source, dataFolder, templates, staging,
                [this](qint64 done, qint64 total) { return progress(done, total); }, error);
        });
    if (loaded) {
        MessageService::information(m_window, CopyLoadedText + folderText(source));
    } else {
        MessageService::error(m_window, CopyNotLoadedText + folderText(source) + QLatin1Char('\n') + CopyNotLoadedHint,
                              MessageService::reasonLine(m_lastError));
    }
}

// --- backup archives -----------------------------------------------------------------------------

void BackupCommands::saveBkButtonClick()
{
    if (m_busy)
        return;
    if (!m_model->lastOpenSucceeded()) {
        MessageService::error(m_window, BackupNotSavedText, NotOpenedReason);
        return;
    }
    QString file = MessageService::instance()->getSaveFileName(
        m_window, QStringLiteral("Сохранение резервной копии базы..."), QString(), ArchiveFilter);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".kvb");
    if (!saveBackup(file))
        MessageService::error(m_window, BackupNotSavedText, MessageService::reasonLine(m_lastError));
}

void BackupCommands::loadBkButtonClick()
{
    if (m_busy)
        return;
    if (isDatabaseOpen() && warningQuestion(m_window, LoadBackupQuestion) != QMessageBox::Yes)
        return;
    const QString file = MessageService::instance()->getOpenFileName(
        m_window, QStringLiteral("Загрузка резервной копии базы..."), QString(), ArchiveFilter);
    if (file.isEmpty())
        return;
    if (restoreBackup(file)) {
        MessageService::information(m_window, BackupLoadedText + QDir::toNativeSeparators(file));
    } else {
        MessageService::error(m_window, BackupNotLoadedText, MessageService::reasonLine(m_lastError));
    }
}

bool BackupCommands::saveBackup(const QString& archivePath)
{
    BusyScope busy(this);
    m_progressBkForm->start(QStringLiteral("Сохранение резервной копии..."));
    m_window->setEnabled(false);
    const bool wasOpen = isDatabaseOpen();
    Dataset* diskQuery = m_model->data()->diskQuery();
    const QVariant currentDisk
        = wasOpen && !diskQuery->isEmpty() ? diskQuery->value(QStringLiteral("Key")) : QVariant();
    m_model->close();

    const QString dataFolder = m_model->dataFolder();
    const BackupArchive::Result result
        = BackupArchive::writeBackupArchive(dataFolder, BackupArchive::collectBackupFiles(dataFolder), archivePath,
                                            [this](qint64 done, qint64 total) { return progress(done, total); });
    m_lastError = result.message;

    m_window->setEnabled(true);
    // At close (the automatic backup) the catalogue was closed before and stays closed.
    if (wasOpen && reopen() && currentDisk.isValid())
        diskQuery->locate(QStringLiteral("Key"), currentDisk);
    m_progressBkForm->finish();
    if (result.ok() && !result.skipped.isEmpty()) {
        QStringList names;
        for (const QString& file : result.skipped)
            names << QDir::toNativeSeparators(QDir(dataFolder).relativeFilePath(file));
        MessageService::warning(m_window, BackupSkippedText + names.join(QLatin1Char('\n')));
    }
    return result.ok();
}

bool BackupCommands::restoreBackup(const QString& archivePath)
{
    return replaceCatalogue(
        QStringLiteral("Загрузка из резервной копии..."), [&](const QString& staging, QString* error) {
            const BackupArchive::Result result = BackupArchive::unpackBackupArchive(
                archivePath, staging, [this](qint64 done, qint64 total) { return progress(done, total); });
            if (!result.ok() && error)
                *error = result.message;
            return result.ok();
        });
}

bool BackupCommands::replaceCatalogue(const QString& caption, const Stage& stage)
{
    BusyScope busy(this);
    m_progressBkForm->start(caption);
    m_window->setEnabled(false);
    m_model->close();

    const QString dataFolder = m_model->dataFolder();
    QString error;
    bool replaced = false;
    const QString staging = CatalogueCopy::createStagingFolder(dataFolder, &error);
    if (!staging.isEmpty()) {
        bool previousFilesStaged = false;
        if (stage(staging, &error) && CatalogueCopy::completeStaging(staging, &error)
            && CatalogueCopy::verifyStagedCatalogue(staging, &error))
            replaced = CatalogueCopy::swapIn(staging, dataFolder, &error, &previousFilesStaged);
        // A successful swap has removed it already. After a swap that could not be undone it holds the
        // only copy of some of the previous catalogue's files, which the error message points to.
        if (!previousFilesStaged)
            CatalogueCopy::deleteFolderTree(staging);
    }

    m_window->setEnabled(true);
    QString openError;
    const bool opened = reopen(&openError);
    if (replaced && !opened)
        error = openError;
    m_progressBkForm->finish();
    m_lastError = error;
    return replaced && opened;
}

// --- automatic backup ----------------------------------------------------------------------------

void BackupCommands::autoBkButtonClick()
{
    if (m_busy)
        return;
    m_autoBackUpForm->exec();
}

void BackupCommands::runAutoBackup()
{
    // A catalogue that did not open may be damaged: its archive would replace the last good one.
    if (!m_model->lastOpenSucceeded())
        return;
    AppSettings* settings = m_settings;
    const QDate today = Clock::instance().today();
    if (!AutoBackupSchedule::isDue(settings->autoBackupDays(), settings->autoBackupDate(), today))
        return;
    if (saveBackup(settings->autoBackupFile())) {
        settings->setAutoBackupDate(double(AutoBackupSchedule::dayNumber(today)));
        settings->sync();
    } else {
        MessageService::error(m_window, BackupNotSavedText, MessageService::reasonLine(m_lastError));
    }
}
