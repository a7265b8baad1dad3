#pragma once
// The main window's commands that export the list on show - the disk list or the list of all
// content items - to a word-processor document, a workbook, CSV or HTML - and the card of the
// current movie record.
//
// Data flow: a command asks for a file through MessageService, builds the exporter for the grid on
// show (its columns and titles, font and colours), and runs it with the progress window up. The
// exporters read the rows by position and never move the list; the list queries' row-change
// notifications are detached all the same for as long as a command runs, and attached again
// whatever happens. A failed export leaves no file and, for an existing one, the old file.
//
// Ownership: a child of the main window, which it reads (current page, data module, grids) but
// never changes. It owns the progress window. Every message and file dialog goes through
// MessageService.

#include <QObject>
#include <QString>

class GridExport;
class CatalogueModel;
class ListPages;
class QWidget;
class ProgressForm;

class ExportCommands : public QObject
{
    Q_OBJECT
public:
    ExportCommands(CatalogueModel* model, ListPages* pages, QWidget* window);
    ~ExportCommands() override;

    ProgressForm* progressForm() const { return m_progressForm; }

public slots:
    void wordButtonClick();
    void excelButtonClick();
    void csvButtonClick();
    void htmlButtonClick();
    /// The card of the current movie record: as an HTML page to a file, as BBCode to the clipboard.
    void htmlMovieButtonClick();
    void bbMovieButtonClick();

private:
    enum class Target { Word, Excel, Csv, Html };

    void exportList(Target target);
    /// The save dialog with its default extension added (and asked about, when that names an existing
    /// file); "" when the user cancels.
    QString askSaveFileName(const QString& caption, const QString& filter, const QString& extension);
    /// The current movie record's card in one dialect, or false after saying why it cannot be made.
    bool movieCardText(bool bbcode, QString* text);
    /// What went wrong by the export's status, for a failure whose exporter gave no message.
    static QString reasonText(const GridExport& exporter);

    CatalogueModel* m_model;
    ListPages* m_pages;
    QWidget* m_window;
    ProgressForm* m_progressForm;
    bool m_busy = false;
};
