/*
 * Writes the list as an .xlsx workbook through libxlsxwriter. writeDocument() takes the visible
 * columns, opens a constant-memory workbook inside a fresh temporary folder and walks the rows. It
 * starts a new worksheet (title row, frozen pane, print-title row) whenever the current one
 * reaches m_maxRowsPerSheet. writeRow() turns each field into a number, date or text cell and,
 * with auto-fit on, records the widest text per column for finishSheet(). saveDocument() has the
 * library assemble the workbook on a worker thread and copies the file into the device;
 * closeDocument() frees an unassembled workbook and deletes the folder.
 */
#include "GridExcelExport.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <chrono>
#include <future>

namespace {
// The spreadsheet cannot show a date before 1 March 1900 correctly (its 1900 leap-year rule), so
// earlier dates stay text.
const QDate FirstSerialDate(1900, 3, 1);
// Upper bound for a width set by auto-fit; finishSheet() clamps to it however long a text is.
constexpr double MaxColumnWidth = 255;

// Copies date and time down to whole seconds; the milliseconds of a QTime are dropped.
lxw_datetime toLxw(const QDate& date, const QTime& time)
{
    lxw_datetime out {};
    out.year = date.year();
    out.month = date.month();
    out.day = date.day();
    out.hour = time.hour();
    out.min = time.minute();
    out.sec = time.second();
    return out;
}

// Turns a library error code into its message through lxw_strerror, for the error texts below.
QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}
} // namespace

GridExcelExport::GridExcelExport()
    : GridExport(QStringLiteral("Exporting to MS Excel..."))
{
}

GridExcelExport::~GridExcelExport()
{
    // Releases whatever an export may still hold; each step in closeDocument() checks or resets
    // its member, so calling it with nothing held does no harm.
    closeDocument();
}

void GridExcelExport::setMaxRowsPerSheet(int rows)
{
    // The lower bound 2 keeps room for the title row plus at least one data row per sheet; e.g. 1
    // becomes 2 and 5,000,000 becomes MaxSheetRows.
    m_maxRowsPerSheet = qBound(2, rows, int(MaxSheetRows));
}

lxw_format* GridExcelExport::cellFormat(Qt::Alignment alignment, CellKind kind)
{
    // Only centre and right are carried over, centre checked first; any other horizontal
    // alignment, left included, leaves the format's alignment unset.
    uint8_t align = LXW_ALIGN_NONE;
    if (alignment & Qt::AlignHCenter)
        align = LXW_ALIGN_CENTER;
    else if (alignment & Qt::AlignRight)
        align = LXW_ALIGN_RIGHT;
    // CellKind has three values, so int(kind) stays below 4 and each alignment/kind pair gets its
    // own key; a right-aligned DateTime and a centred Plain never share one.
    const int key = int(align) * 4 + int(kind);
    auto it = m_formats.constFind(key);
    if (it != m_formats.constEnd())
        return *it;
    // A plain cell without alignment needs no format; nullptr is cached under its key too, so the
    // lookup above hits next time and the library uses its default format.
    lxw_format* format = nullptr;
    if (align != LXW_ALIGN_NONE || kind != CellKind::Plain) {
        format = workbook_add_format(m_workbook);
        if (align != LXW_ALIGN_NONE)
            format_set_align(format, align);
        if (kind == CellKind::Date)
            format_set_num_format(format, "dd.mm.yyyy");
        else if (kind == CellKind::DateTime)
            format_set_num_format(format, "dd.mm.yyyy hh:mm:ss");
    }
    // The cache is emptied by closeDocument(), since each format belongs to the workbook it was
    // added to.
    m_formats.insert(key, format);
    return format;
}

QString GridExcelExport::cellText(const QString& text)
{
    // The library takes C strings: a NUL would end the cell there. The workbook's XML cannot carry
    // one anyway, so it is left out, as the other exporters leave it out.
    QString out = text.contains(QChar(0)) ? QString(text).remove(QChar(0)) : text;
    // The library counts characters, the spreadsheet UTF-16 units; cutting by units satisfies both.
    if (out.size() > MaxCellCharacters) {
        // Worked numbers: a 40,000-unit text keeps 32,766 units plus "…", 32,767 in all; if the
        // unit at index keep-1 is the high half of a surrogate pair it goes too, so no pair is
        // split and the result is one unit shorter.
        int keep = MaxCellCharacters - 1;
        if (out.at(keep - 1).isHighSurrogate())
            --keep;
        out.truncate(keep);
        out += QChar(0x2026);
        ++m_truncatedCells;
    }
    return out;
}

bool GridExcelExport::startSheet()
{
    // Sheets are numbered from 1 in the order they are started; writeDocument() resets the count
    // for each workbook.
    ++m_sheetCount;
    const QByteArray name = (QStringLiteral("Лист") + QString::number(m_sheetCount)).toUtf8();
    m_sheet = workbook_add_worksheet(m_workbook, name.constData());
    if (!m_sheet) {
        handleExportError(Status::DocumentError, QStringLiteral("Не удалось добавить лист %1").arg(m_sheetCount));
        return false;
    }
    if (m_orientation == Orientation::Landscape)
        worksheet_set_landscape(m_sheet);
    else
        worksheet_set_portrait(m_sheet);
    // Freezing below row 1 keeps the titles in view while scrolling, and repeating row 0 prints
    // them atop every page.
    worksheet_freeze_panes(m_sheet, 1, 0);
    worksheet_repeat_rows(m_sheet, 0, 0);
    // Width tracking restarts for each sheet, so every sheet is fitted to its own rows only.
    m_widest.assign(m_visible.size(), 0);
    for (size_t c = 0; c < m_visible.size(); ++c) {
        const QString title = cellText(m_visible[c]->title);
        const lxw_error rc
            = worksheet_write_string(m_sheet, 0, lxw_col_t(c), title.toUtf8().constData(), m_titleFormat);
        // A failed title is recorded but the sheet still counts as started; whether the export
        // ends is decided by handleExportError() and checked by the walk.
        if (rc != LXW_NO_ERROR) {
            handleExportError(
                Status::ValueError,
                QStringLiteral("Не удалось записать заголовок столбца %1: %2").arg(c + 1).arg(libraryError(rc)));
        }
        // Titles are bold, hence a little wider than their letters.
        m_widest[c] = int(title.size()) + 1;
    }
    return true;
}

void GridExcelExport::finishSheet()
{
    // Without auto-fit the library's default widths stay.
    if (!m_sheet || !m_autoFit)
        return;
    for (size_t c = 0; c < m_visible.size(); ++c) {
        // Two characters of padding: a longest text of 10 gives width 12.
        const double width = qMin(MaxColumnWidth, m_widest[c] + 2.0);
        worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
}

bool GridExcelExport::writeRow(int row, int sheetRow)
{
    // Writes one record into sheetRow of the current sheet; returns false when any cell failed,
    // and returns at once when that failure ends the export.
    const Dataset* data = dataset();
    bool ok = true;
    for (size_t c = 0; c < m_visible.size(); ++c) {
        const RecordColumn* column = m_visible[c];
        // A null value or an unexportable column leaves the cell empty and does not widen the
        // column.
        if (!column->isExportable || data->isNull(row, column->field))
            continue;
        const lxw_col_t col = lxw_col_t(c);
        const QVariant value = data->value(row, column->field);
        const Dataset::FieldType type = data->field(column->field).type;
        lxw_error rc = LXW_NO_ERROR;
        QString shown;
        switch (type) {
        case Dataset::FieldType::Integer:
        case Dataset::FieldType::Double:
            // The number is written as a value; the display text serves only to measure the width.
            shown = data->displayText(row, column->field);
            rc = worksheet_write_number(m_sheet, sheetRow, col, value.toDouble(),
                                        cellFormat(column->alignment, CellKind::Plain));
            break;
        case Dataset::FieldType::Bool:
            shown = value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
            rc = worksheet_write_string(m_sheet, sheetRow, col, shown.toUtf8().constData(),
                                        cellFormat(column->alignment, CellKind::Plain));
            break;
        case Dataset::FieldType::Date: {
            shown = data->displayText(row, column->field);
            QDate date;
            QTime time(0, 0);
            CellKind kind = CellKind::Date;
            // Only a QDate or QDateTime value yields a date; any other value type leaves date
            // invalid and goes to the text branch below.
            if (value.typeId() == QMetaType::QDate) {
                date = value.toDate();
            } else if (value.typeId() == QMetaType::QDateTime) {
                date = value.toDateTime().date();
                time = value.toDateTime().time();
                kind = CellKind::DateTime;
            }
            // Dates before FirstSerialDate, like invalid ones, are written as their display text.
            if (date.isValid() && date >= FirstSerialDate) {
                lxw_datetime when = toLxw(date, time);
                rc = worksheet_write_datetime(m_sheet, sheetRow, col, &when, cellFormat(column->alignment, kind));
            } else {
                // A stored text that is no date is shown as it is, as the grid does.
                shown = cellText(shown);
                rc = worksheet_write_string(m_sheet, sheetRow, col, shown.toUtf8().constData(),
                                            cellFormat(column->alignment, CellKind::Plain));
            }
            break;
        }
        case Dataset::FieldType::Text:
        case Dataset::FieldType::Memo:
            shown = cellText(data->displayText(row, column->field));
            rc = worksheet_write_string(m_sheet, sheetRow, col, shown.toUtf8().constData(),
                                        cellFormat(column->alignment, CellKind::Plain));
            break;
        }
        if (rc != LXW_NO_ERROR) {
            handleExportError(Status::ValueError,
                              QStringLiteral("Не удалось записать строку %1, столбец %2: %3")
                                  .arg(row + 1)
                                  .arg(c + 1)
                                  .arg(libraryError(rc)));
            ok = false;
            if (mustStop())
                return false;
            // A failed cell does not feed the width measurement.
            continue;
        }
        if (m_autoFit) {
            // The longest line is what needs the room.
            int longest = 0;
            for (const QStringView line : QStringView(shown).split(QLatin1Char('\n')))
                longest = qMax(longest, int(line.size()));
            m_widest[c] = qMax(m_widest[c], longest);
        }
    }
    return ok;
}

bool GridExcelExport::writeDocument()
{
    // Clears anything left from a previous export before starting a new workbook.
    closeDocument();
    m_visible = visibleColumns();
    if (m_visible.size() > size_t(LXW_COL_MAX)) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("На листе помещается не больше %1 столбцов, а в списке их %2")
                              .arg(LXW_COL_MAX)
                              .arg(m_visible.size()));
        return false;
    }
    // The workbook file and the library's own temporary files live in this folder, which is
    // deleted when closeDocument() resets it.
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось создать временную папку: %1").arg(m_folder->errorString()));
        return false;
    }
    // options.tmpdir points into m_folderName; holding the bytes in a member keeps that pointer
    // valid for the workbook's whole life.
    m_folderName = QFile::encodeName(m_folder->path());
    m_workbookPath = m_folder->filePath(QStringLiteral("list.xlsx"));
    lxw_workbook_options options {};
    // Constant-memory mode writes each row out as it comes, so rows must arrive in ascending
    // order, which the walk and sheetRow++ provide.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_folderName.data();
    options.use_zip64 = LXW_FALSE;
    m_workbook = workbook_new_opt(QFile::encodeName(m_workbookPath).constData(), &options);
    if (!m_workbook) {
        handleExportError(Status::DocumentError, QStringLiteral("Не удалось начать книгу"));
        return false;
    }
    m_titleFormat = workbook_add_format(m_workbook);
    format_set_bold(m_titleFormat);
    format_set_align(m_titleFormat, LXW_ALIGN_CENTER);
    m_sheetCount = 0;
    m_truncatedCells = 0;
    if (!startSheet())
        return false;

    // Row 0 of every sheet holds the titles, so data starts at 1.
    int sheetRow = 1;
    const bool result = walkRecords([&](int row) {
        // Example with m_maxRowsPerSheet 3: records go to sheet rows 1 and 2, the third record
        // starts sheet 2 at row 1, so each sheet carries max-1 records.
        if (sheetRow >= m_maxRowsPerSheet) {
            finishSheet();
            if (!startSheet())
                return false;
            sheetRow = 1;
        }
        return writeRow(row, sheetRow++);
    });
    // After a stop the last sheet is not finished; closeDocument() then frees the workbook
    // unassembled.
    if (mustStop())
        return false;
    finishSheet();
    return result;
}

bool GridExcelExport::saveDocument()
{
    if (!m_workbook)
        return false;
    // workbook_close() frees the workbook whatever its outcome, so the member is cleared first and
    // closeDocument() cannot free it again.
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr;
    // The library assembles the package - seconds for a million rows - on a thread of its own, so
    // that progress reports keep the window responsive meanwhile. The workbook is the library's
    // alone and nothing else is shared; the thread is over before this function returns.
    std::future<lxw_error> closing = std::async(std::launch::async, [workbook] { return workbook_close(workbook); });
    const quint32 rows = quint32(dataset()->rowCount());
    // Every 40 ms the full-position report is repeated, so the progress handler keeps being called
    // while assembly runs; its aContinue is not consulted here.
    while (closing.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        reportProgress(0, rows, rows, caption());
    const lxw_error rc = closing.get();
    if (rc != LXW_NO_ERROR) {
        handleExportError(Status::DocumentError, QStringLiteral("Не удалось собрать книгу: %1").arg(libraryError(rc)));
        return false;
    }
    // The assembled package sits in the temporary folder, which lasts until closeDocument(), so it
    // can be copied into the device here.
    QFile package(m_workbookPath);
    if (!package.open(QIODevice::ReadOnly)) {
        handleExportError(Status::DocumentError,
                          QStringLiteral("Не удалось прочитать собранную книгу: %1").arg(package.errorString()));
        return false;
    }
    return copyToDevice(&package);
}

void GridExcelExport::closeDocument()
{
    if (m_workbook) {
        // An export that failed is discarded without assembling the package.
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
    }
    m_sheet = nullptr;
    m_titleFormat = nullptr;
    m_formats.clear();
    m_visible.clear();
    // Deleting the folder also removes the package file, assembled or not.
    m_folder.reset();
}
