#include "ExportCommands.h"

#include "BaseDataModule.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "GridCSVExport.h"
#include "GridExcelExport.h"
#include "GridHTMLExport.h"
#include "GridWordExport.h"
#include "CatalogueModel.h"
#include "ListPages.h"
#include "MessageService.h"
#include "MovieCard.h"
#include "ProgressForm.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QHeaderView>
#include <QScopeGuard>

#include <memory>

namespace {
// The office formats are written by the exporters themselves, so the extension no longer depends
// on an installed office version.
const QString WordExtension = QStringLiteral("docx");
const QString ExcelExtension = QStringLiteral("xlsx");

const QString MovieExportFailed = QStringLiteral("Во время экспорта произошла ошибка!");

// The dialog filter "description|mask" in Qt's form "description (mask)".
QString dialogFilter(const QString& description, const QString& mask)
{
    const QString wrapped = QLatin1Char('(') + mask + QLatin1Char(')');
    return description.endsWith(wrapped) ? description : description + QLatin1Char(' ') + wrapped;
}
} // namespace

ExportCommands::ExportCommands(CatalogueModel* model, ListPages* pages, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_pages(pages)
    , m_window(window)
    , m_progressForm(new ProgressForm(window))
{
    setObjectName(QStringLiteral("ExportCommands"));
}

ExportCommands::~ExportCommands() = default;

void ExportCommands::wordButtonClick()
{
    exportList(Target::Word);
}

void ExportCommands::excelButtonClick()
{
    exportList(Target::Excel);
}

void ExportCommands::csvButtonClick()
{
    exportList(Target::Csv);
}

void ExportCommands::htmlButtonClick()
{
    exportList(Target::Html);
}

QString ExportCommands::askSaveFileName(const QString& caption, const QString& filter, const QString& extension)
{
    QString fileName = MessageService::instance()->getSaveFileName(m_window, caption, QString(), filter);
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    // The default extension: the dialog asked about the name as typed, so a file that the extension
    // makes it meet is asked about here.
    fileName += QLatin1Char('.') + extension;
    if (QFileInfo::exists(fileName)
        && MessageService::question(m_window,
                                    QStringLiteral("Файл ") + QFileInfo(fileName).fileName()
                                        + QStringLiteral(" уже существует.\nЗаменить его?"))
            != QMessageBox::Yes)
        return QString();
    return fileName;
}

bool ExportCommands::movieCardText(bool bbcode, QString* text)
{
    Dataset* movie = m_model->data()->movieTable();
    QString error;
    if (movie->isOpen() && !movie->isEmpty() && MovieCard::buildCardText(*movie, bbcode, text, &error))
        return true;
    MessageService::error(m_window, MovieExportFailed, MessageService::reasonLine(error));
    return false;
}

void ExportCommands::htmlMovieButtonClick()
{
    QString text;
    if (!movieCardText(false, &text))
        return;
    const QVariant title = m_model->data()->movieTable()->value(QStringLiteral("Title"));
    const QString caption = QStringLiteral("Экспорт информации о фильме ")
        + (title.isValid() ? title.toString() + QLatin1Char(' ') : QString()) + QStringLiteral(" в файл *.html");
    const QString fileName = askSaveFileName(
        caption, dialogFilter(QStringLiteral("Файл *.html"), QStringLiteral("*.html")), QStringLiteral("html"));
    if (fileName.isEmpty())
        return;
    // Written whole or not at all: a failed write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write((text + QStringLiteral("\r\n")).toUtf8()) < 0 || !file.commit())
        MessageService::error(m_window, MovieExportFailed, MessageService::reasonLine(file.errorString()));
}

void ExportCommands::bbMovieButtonClick()
{
    QString text;
    if (!movieCardText(true, &text))
        return;
    QGuiApplication::clipboard()->setText(text);
    MessageService::information(m_window, QStringLiteral("Результаты экспорта скопированы в буфер обмена!"));
}

QString ExportCommands::reasonText(const GridExport& exporter)
{
    switch (exporter.status()) {
    case GridExport::Status::NoDataset:
        return QStringLiteral("список не открыт");
    case GridExport::Status::ValueError:
        return QStringLiteral("не удалось записать значение одной из ячеек");
    case GridExport::Status::WriteError:
        return QStringLiteral("не удалось записать файл");
    case GridExport::Status::DocumentError:
        return QStringLiteral("не удалось составить документ");
    case GridExport::Status::SourceChanged:
        return QStringLiteral("список изменился во время экспорта");
    case GridExport::Status::Ok:
        break;
    }
    return QString();
}

void ExportCommands::exportList(Target target)
{
    if (m_busy)
        return;
    m_busy = true;
    auto notBusy = qScopeGuard([this] { m_busy = false; });

    BaseDataModule* data = m_model->data();
    const bool disks = m_pages->isDiskPage();
    Dataset* list = disks ? data->diskQuery() : data->conQuery();
    DataGrid* grid = m_pages->currentGrid();
    const QString table = disks ? QStringLiteral("Диски") : QStringLiteral("Содержимое");

    data->setQueryNotificationsAttached(false);
    auto reattach = qScopeGuard([data] { data->setQueryNotificationsAttached(true); });

    std::unique_ptr<GridExport> exporter;
    const GridExcelExport* excelExport = nullptr;
    QString extension;
    QString filter;
    QString title;
    switch (target) {
    case Target::Word:
        exporter = std::make_unique<GridWordExport>();
        extension = WordExtension;
        filter = dialogFilter(QStringLiteral("Документ Microsoft Word (*.") + extension + QLatin1Char(')'),
                              QStringLiteral("*.") + extension);
        title = QStringLiteral("Экспорт таблицы \"%1\" в Microsoft Word").arg(table);
        break;
    case Target::Excel: {
        auto excel = std::make_unique<GridExcelExport>();
        excel->setAutoFit(true);
        excelExport = excel.get();
        exporter = std::move(excel);
        extension = ExcelExtension;
        filter = dialogFilter(QStringLiteral("Документ Microsoft Excel (*.") + extension + QLatin1Char(')'),
                              QStringLiteral("*.") + extension);
        title = QStringLiteral("Экспорт таблицы \"%1\" в Microsoft Excel").arg(table);
        break;
    }
    case Target::Csv: {
        auto csv = std::make_unique<GridCSVExport>();
        csv->setExportSeparator(GridCSVExport::Separator::SemiColon);
        csv->setQuoteEveryTime(false);
        exporter = std::move(csv);
        extension = QStringLiteral("csv");
        filter = dialogFilter(QStringLiteral("Файл *.csv"), QStringLiteral("*.csv"));
        title = QStringLiteral("Экспорт таблицы \"%1\" в файл *.csv").arg(table);
        break;
    }
    case Target::Html: {
        auto html = std::make_unique<GridHTMLExport>();
        html->setDocTitle(disks ? QStringLiteral("Список дисков") : QStringLiteral("Список содержимого"));
        exporter = std::move(html);
        extension = QStringLiteral("html");
        filter = dialogFilter(QStringLiteral("Файл *.html"), QStringLiteral("*.html"));
        title = QStringLiteral("Экспорт таблицы \"%1\" в файл *.html").arg(table);
        break;
    }
    }

    if (grid && grid->datasetModel()) {
        exporter->setModel(grid->datasetModel());
        GridExport::GridLook look;
        look.font = grid->font();
        look.titleFont = grid->horizontalHeader()->font();
        look.textColor = grid->palette().color(QPalette::Text);
        look.background = grid->palette().color(QPalette::Base);
        look.titleTextColor = grid->horizontalHeader()->palette().color(QPalette::ButtonText);
        look.titleBackground = grid->horizontalHeader()->palette().color(QPalette::Button);
        exporter->setLook(look);
    } else {
        exporter->setDataset(list);
    }
    exporter->setOnProgress([this](quint32 min, quint32 max, quint32 position, const QString& text, bool& aContinue) {
        m_progressForm->wordExportProgress(min, max, position, text, aContinue);
    });

    const QString fileName = askSaveFileName(title, filter, extension);
    if (fileName.isEmpty())
        return;
    exporter->setFileName(fileName);

    m_progressForm->start();
    const bool exported = exporter->runExport();
    m_progressForm->finish();
    if (exported) {
        if (excelExport && excelExport->truncatedCells() > 0)
            MessageService::information(
                m_window,
                QStringLiteral("Таблица экспортирована. Значений, обрезанных до 32 767 символов (больше "
                               "ячейка Microsoft Excel не вмещает): %1.")
                    .arg(excelExport->truncatedCells()));
        return;
    }

    const QString failed = QStringLiteral("Не удалось экспортировать таблицу в файл *.") + extension;
    const QString reason = exporter->lastExceptionMessage();
    MessageService::error(m_window, failed,
                          MessageService::reasonLine(reason.isEmpty() ? reasonText(*exporter) : reason));
}
