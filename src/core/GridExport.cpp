/*
 * Carries out the steps every exporter shares. runExport() resets the state, builds the column
 * list from the dataset or the grid's model, watches the dataset for row-set changes and calls the
 * subclass's writeDocument(), saveDocument() and closeDocument() in that order. Subclasses walk
 * rows through walkRecords(), which checks the change and stop flags around each row, and send
 * output through appendLine()/flushLines() or copyToDevice(), all ending in writeToDevice().
 * handleExportError() sets the stop flag these loops check.
 */
#include "GridExport.h"

#include "DatasetModel.h"

#include <QSaveFile>

GridExport::GridExport(const QString& caption)
    : m_caption(caption)
{
}

GridExport::~GridExport()
{
    watchSource(false);
}

void GridExport::setDataset(const Dataset* dataset)
{
    m_dataset = dataset;
    // A plain dataset uses its own labels and visibility; a model set earlier would otherwise
    // override them.
    m_model = nullptr;
}

void GridExport::setModel(const DatasetModel* model)
{
    m_model = model;
    m_dataset = model ? model->dataset() : nullptr;
}

bool GridExport::isExportableField(Dataset::FieldType type)
{
    // Every kind a catalogue holds is plain text, a number, yes/no or a date. The switch has no
    // default so that a new binary kind shows up here as a compiler warning.
    switch (type) {
    case Dataset::FieldType::Integer:
    case Dataset::FieldType::Bool:
    case Dataset::FieldType::Double:
    case Dataset::FieldType::Text:
    case Dataset::FieldType::Date:
    case Dataset::FieldType::Memo:
        return true;
    }
    // Reached only for a kind not listed above.
    return false;
}

void GridExport::buildColumnList()
{
    m_columns.clear();
    if (!m_dataset)
        return;
    // The grid has one column per field; the model shows the visible ones and may retitle them.
    for (int f = 0; f < m_dataset->fieldCount(); ++f) {
        const Dataset::Field& field = m_dataset->field(f);
        RecordColumn column;
        column.field = f;
        column.gridIndex = f;
        column.width = field.display.width;
        column.alignment = field.display.alignment;
        column.title = field.display.label;
        if (m_model) {
            // A field counts as visible only when the model has a column for its name and that
            // column maps back to this same field index; any other field stays hidden whatever its
            // own display flag says.
            const int modelColumn = m_model->columnOfField(field.name);
            column.isVisible = modelColumn >= 0 && m_model->fieldOfColumn(modelColumn) == f;
            if (column.isVisible)
                column.title = m_model->headerData(modelColumn, Qt::Horizontal, Qt::DisplayRole).toString();
        } else {
            column.isVisible = field.display.visible;
        }
        // A hidden column is never exportable; a visible one of an unwritable kind keeps its place
        // but stays empty.
        column.isExportable = column.isVisible && isExportableField(field.type);
        m_columns.push_back(column);
    }
}

std::vector<const GridExport::RecordColumn*> GridExport::visibleColumns() const
{
    // The pointers point into m_columns and stay valid until buildColumnList() or runExport()
    // clears it.
    std::vector<const RecordColumn*> out;
    for (const RecordColumn& c : m_columns) {
        if (c.isVisible)
            out.push_back(&c);
    }
    return out;
}

void GridExport::watchSource(bool on)
{
    // Old connections are dropped first, so repeated calls never stack handlers, and
    // watchSource(false) only disconnects.
    for (const QMetaObject::Connection& c : m_sourceConnections)
        QObject::disconnect(c);
    m_sourceConnections.clear();
    if (!on || !m_dataset)
        return;
    // Rows are addressed by position: any change of the row set makes later positions point at
    // other records, so the walk must not go on.
    const auto changed = [this] { m_sourceChanged = true; };
    m_sourceConnections.push_back(QObject::connect(m_dataset, &Dataset::aboutToReset, changed));
    m_sourceConnections.push_back(QObject::connect(m_dataset, &Dataset::rowAboutToBeInserted, changed));
    m_sourceConnections.push_back(QObject::connect(m_dataset, &Dataset::rowAboutToBeRemoved, changed));
    // A destroyed dataset also nulls m_dataset, so the walk stops before touching it.
    m_sourceConnections.push_back(QObject::connect(m_dataset, &QObject::destroyed, [this] {
        m_sourceChanged = true;
        m_dataset = nullptr;
    }));
}

bool GridExport::runExport()
{
    QSaveFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        // Reset here because the device overload, which normally resets, is not reached; otherwise
        // a status from an earlier export would stay in place of WriteError.
        m_lastExceptionMessage.clear();
        m_status = Status::Ok;
        handleExportError(Status::WriteError,
                          QStringLiteral("Не удалось создать файл %1: %2").arg(m_fileName, file.errorString()));
        return false;
    }
    if (!runExport(&file)) {
        // Discards the temporary file, leaving any existing file at the target untouched.
        file.cancelWriting();
        return false;
    }
    // The target is replaced only now, after the whole export succeeded.
    if (!file.commit()) {
        handleExportError(Status::WriteError,
                          QStringLiteral("Не удалось записать файл %1: %2").arg(m_fileName, file.errorString()));
        return false;
    }
    return true;
}

bool GridExport::runExport(QIODevice* device)
{
    m_lastExceptionMessage.clear();
    m_status = Status::Ok;
    m_stop = false;
    m_sourceChanged = false;
    // Cleared so that columns() reports nothing stale when the export fails early.
    m_columns.clear();
    if (!m_dataset || !m_dataset->isOpen()) {
        handleExportError(Status::NoDataset,
                          QStringLiteral("Нет списка для экспорта: набор данных отсутствует или закрыт"));
        return false;
    }
    if (!device || !device->isWritable()) {
        handleExportError(Status::WriteError, QStringLiteral("Файл назначения не открыт для записи"));
        return false;
    }
    buildColumnList();
    m_device = device;
    watchSource(true);
    bool result = writeDocument();
    // saveDocument() runs only when writing succeeded and nothing asked to stop; closeDocument()
    // below runs in every case.
    if (result && !m_stop)
        result = saveDocument();
    closeDocument();
    watchSource(false);
    m_device = nullptr;
    // A stop raised during saveDocument() or closeDocument() still turns the result into false.
    return result && !m_stop;
}

bool GridExport::reportProgress(quint32 min, quint32 max, quint32 position, const QString& text)
{
    bool aContinue = true;
    if (m_onProgress)
        m_onProgress(min, max, position, text, aContinue);
    return aContinue;
}

void GridExport::handleExportError(Status status, const QString& message)
{
    m_lastExceptionMessage = message;
    if (m_status == Status::Ok)
        m_status = status;
    // Example: a ValueError with Silent on is only recorded; with Silent off, or for any other
    // status, the export stops. m_status keeps the first cause while the message is always the
    // latest.
    const bool fatal = status != Status::ValueError;
    if (fatal || !m_silent)
        m_stop = true;
    if (m_onException)
        m_onException(message);
}

bool GridExport::walkRecords(const std::function<bool(int row)>& writeRecord)
{
    const int count = m_dataset->rowCount();
    const quint32 n = quint32(count);
    bool result = true;
    reportProgress(0, n, 0, m_caption);
    quint32 position = 0;
    int row = 0;
    // Checked before each row, so a change announced between rows ends the walk before a row is
    // read at a shifted position.
    while (row < count && !m_stop) {
        if (m_sourceChanged || !m_dataset) {
            handleExportError(Status::SourceChanged, QStringLiteral("Список изменился во время экспорта"));
            break;
        }
        if (!writeRecord(row))
            result = false;
        if (m_stop)
            break;
        ++row;
        // Worked example: with 10 rows, a cleared aContinue after row 3 sets row to 9, so row 9 is
        // written next and the walk ends; after the last row, row equals count and is left alone.
        ++position;
        // A cleared aContinue still gives the list its last row, but never a row twice.
        if (!reportProgress(0, n, position, m_caption) && row < count)
            row = count - 1;
        // Checked again after the report, since the progress handler may run code that changes the
        // list.
        if (m_sourceChanged) {
            handleExportError(Status::SourceChanged, QStringLiteral("Список изменился во время экспорта"));
            break;
        }
    }
    // The final report at the full count is sent even after an error or a stop.
    reportProgress(0, n, n, m_caption);
    return result && !m_stop;
}

bool GridExport::appendLine(const QString& line)
{
    // Lines are gathered and written in pieces of this size.
    constexpr int FlushSize = 64 * 1024;
    m_lines += line.toUtf8();
    m_lines += "\r\n";
    // The buffer goes out once it holds 65,536 bytes or more; smaller amounts wait for
    // flushLines().
    return m_lines.size() < FlushSize || flushLines();
}

bool GridExport::flushLines()
{
    const bool ok = m_lines.isEmpty() || writeToDevice(m_lines);
    // The buffer is emptied even when the write failed, so the same bytes are never written twice.
    m_lines.clear();
    return ok;
}

bool GridExport::writeToDevice(const QByteArray& bytes)
{
    // After a stop nothing more reaches the device.
    if (m_stop)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 wrote = m_device->write(bytes.constData() + done, bytes.size() - done);
        // A zero or negative count is taken as a refusal, so a device that accepts nothing cannot
        // keep the loop going forever.
        if (wrote <= 0) {
            handleExportError(Status::WriteError,
                              QStringLiteral("Не удалось записать экспорт: %1").arg(m_device->errorString()));
            return false;
        }
        done += wrote;
    }
    return true;
}

bool GridExport::copyToDevice(QIODevice* source)
{
    constexpr qint64 BlockSize = 256 * 1024;
    // The source may already have been read or written, so copying starts from its beginning.
    if (!source->seek(0)) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось прочитать собранный документ: %1").arg(source->errorString()));
        return false;
    }
    while (!source->atEnd()) {
        const QByteArray block = source->read(BlockSize);
        // An empty read before atEnd() is a read error, not the end of the file.
        if (block.isEmpty()) {
            handleExportError(Status::DocumentError,
                              QStringLiteral("Не удалось прочитать собранный документ: %1").arg(source->errorString()));
            return false;
        }
        if (!writeToDevice(block))
            return false;
    }
    return true;
}

QString GridExport::escapedMarkup(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        case u'"':
            out += QLatin1String("&quot;");
            continue;
        default:
            break;
        }
        // Example: "a<b" followed by U+0001 gives "a&lt;b"; tab, line feed and carriage return
        // stay.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        // A high surrogate is kept only together with the low one right after it, and both are
        // copied at once; an unpaired half of either kind is dropped.
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out += c;
    }
    return out;
}

qreal GridExport::pointSizeOf(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0)
        return font.pixelSize() * 72.0 / 96.0;
    // With neither size set, 8 points, the size of the default GridLook fonts.
    return 8;
}
