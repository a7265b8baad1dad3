#pragma once
// GridExport: what the four list exporters share. An exporter writes one list - a Dataset in its
// current order, with its filter and search applied - as a table of the grid's visible columns to a
// QIODevice, or to a file through QSaveFile, so that a failed export neither leaves a half-written
// file behind nor replaces an older one.
//
// Data flow: runExport() builds the column list, writeDocument() walks the rows and writes them,
// saveDocument() completes the output, closeDocument() releases whatever the exporter holds. Rows
// are read by position, so the list's current row never moves and nothing that follows it (grids,
// detail lists, the information panel) runs during the walk. Progress leaves through a callback,
// which is where the window layer keeps itself responsive; if the list is re-queried or loses or
// gains rows meanwhile, the export fails rather than mixing two states of the list.
//
// Errors: a value that cannot be written is recorded and, while Silent is on, the walk goes on and
// runExport() returns false at the end; with Silent off the first error ends the export. A device
// that refuses bytes, or an office package that cannot be assembled, always ends the export with
// false: a file that was not written must not be reported as exported.
//
// Ownership: the dataset and the model are borrowed and must outlive runExport(); the device is
// the caller's and stays open. No exceptions leave this class.

#include "Dataset.h"

#include <QColor>
#include <QFont>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <vector>

class DatasetModel;
class QIODevice;

class GridExport
{
public:
    enum class Status {
        Ok,
        NoDataset, ///< no list was given, or it is closed
        ValueError, ///< a value could not be written (the export went on while Silent)
        WriteError, ///< the target refused bytes or could not be created or committed
        DocumentError, ///< the office package could not be assembled
        SourceChanged, ///< the list was re-queried, filtered or changed its rows during the walk
    };

    enum class Orientation { Portrait, Landscape };

    /// One column of the grid, hidden ones included, in grid order.
    struct RecordColumn
    {
        bool isVisible = false;
        bool isExportable = false; ///< visible, bound to a field, and the field's kind can be written
        QString title;
        int field = -1; ///< the dataset field the column shows
        int gridIndex = 0; ///< position among all grid columns, from 0 (hidden columns leave gaps)
        int width = 10; ///< relative width in characters
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    /// The grid's look that documents copy.
    struct GridLook
    {
        QFont font = QFont(QStringLiteral("Tahoma"), 8);
        QFont titleFont = QFont(QStringLiteral("Tahoma"), 8);
        QColor textColor = QColor(0, 0, 0);
        QColor background = QColor(255, 255, 255);
        QColor titleTextColor = QColor(0, 0, 0);
        QColor titleBackground = QColor(240, 240, 240);
    };

    /// aContinue is true on entry; clearing it makes the walk write the last row and end.
    using ProgressHandler
        = std::function<void(quint32 min, quint32 max, quint32 position, const QString& text, bool& aContinue)>;
    /// Called after each recorded error with its message.
    using ExceptionHandler = std::function<void(const QString& message)>;

    virtual ~GridExport();
    GridExport(const GridExport&) = delete;
    GridExport& operator=(const GridExport&) = delete;

    /// The list to export; its visible fields are the columns, titled by their labels.
    void setDataset(const Dataset* dataset);
    /// The grid's model: its dataset is exported and its column titles are used.
    void setModel(const DatasetModel* model);
    const Dataset* dataset() const { return m_dataset; }

    void setFileName(const QString& fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }
    /// Text passed to every progress report.
    void setCaption(const QString& caption) { m_caption = caption; }
    QString caption() const { return m_caption; }
    /// On (the default): errors are recorded and the export goes on; off: the first error ends it.
    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }
    void setLook(const GridLook& look) { m_look = look; }
    const GridLook& look() const { return m_look; }
    void setOnProgress(ProgressHandler handler) { m_onProgress = std::move(handler); }
    void setOnException(ExceptionHandler handler) { m_onException = std::move(handler); }

    /// Message of the last recorded error; empty after an export without errors.
    QString lastExceptionMessage() const { return m_lastExceptionMessage; }
    /// The cause that made the last export fail (the first one when several occurred).
    Status status() const { return m_status; }

    /// Exports to fileName(). The file is replaced only when the whole export succeeded.
    bool runExport();
    /// Exports to an open, writable device; bytes written before a failure stay in it.
    bool runExport(QIODevice* device);

    /// The columns of the last runExport(), hidden ones included.
    const std::vector<RecordColumn>& columns() const { return m_columns; }
    static bool isExportableField(Dataset::FieldType type);
    /// Text for HTML and XML: & < > " escaped, and the characters XML 1.0 cannot carry at all
    /// (controls other than tab, line feed and carriage return; unpaired surrogates) left out.
    static QString escapedMarkup(QStringView text);

protected:
    explicit GridExport(const QString& caption);

    /// Passes a report to the handler; returns its aContinue (true without a handler).
    virtual bool reportProgress(quint32 min, quint32 max, quint32 position, const QString& text);
    /// Writes the document; false when a value or the output failed.
    virtual bool writeDocument() = 0;
    /// Completes the output after a successful writeDocument(); false when it could not.
    virtual bool saveDocument() = 0;
    /// Releases what the exporter holds; runs after every export, also a failed one.
    virtual void closeDocument() { }

    /// Records an error (see the class comment for what it does to the export).
    void handleExportError(Status status, const QString& message);
    /// Walks every row from the first to the last with progress reports. writeRecord returns false
    /// when a value of the row failed. Returns false when any row failed or the export must stop.
    bool walkRecords(const std::function<bool(int row)>& writeRecord);
    /// True once an error ends the export (a fatal one, or any one while not Silent).
    bool mustStop() const { return m_stop; }

    QIODevice* device() const { return m_device; }
    /// Writes all bytes to the device; a refusal is recorded as WriteError.
    bool writeToDevice(const QByteArray& bytes);
    /// Adds a line (UTF-8, ended by CR LF) to the device's output, written in pieces so that a million
    /// rows never sit in memory; flushLines() writes the rest.
    bool appendLine(const QString& line);
    bool flushLines();
    /// Copies a finished file into the device in blocks.
    bool copyToDevice(QIODevice* source);

    /// Visible columns in grid order.
    std::vector<const RecordColumn*> visibleColumns() const;
    /// Point size of a font given in pixels or points.
    static qreal pointSizeOf(const QFont& font);

private:
    void buildColumnList();
    void watchSource(bool on);

    const Dataset* m_dataset = nullptr;
    const DatasetModel* m_model = nullptr;
    QString m_fileName;
    QString m_caption;
    bool m_silent = true;
    GridLook m_look;
    ProgressHandler m_onProgress;
    ExceptionHandler m_onException;

    QString m_lastExceptionMessage;
    Status m_status = Status::Ok;
    bool m_stop = false;
    bool m_sourceChanged = false;
    QIODevice* m_device = nullptr;
    QByteArray m_lines;
    std::vector<RecordColumn> m_columns;
    std::vector<QMetaObject::Connection> m_sourceConnections;
};
