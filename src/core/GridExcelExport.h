#pragma once
// A spreadsheet workbook (.xlsx) of a list, written through libxlsxwriter without an office program:
// the column titles in row 1, the rows from row 2, one column per visible grid column from column A
// (a visible column that cannot be exported keeps its place empty). Values keep their kinds:
// numbers as numbers, dates as dates shown dd.mm.yyyy, yes/no as the text "Да" or "Нет", Null as an
// empty cell. A list longer than a sheet holds goes on in further sheets, each with its title row.
//
// Data flow: writeDocument() writes the rows into a workbook kept in a temporary folder, in the
// library's constant-memory mode so that a million rows cost no more memory than a hundred;
// saveDocument() lets the library assemble the package and copies it into the target device; while
// the library works, the last progress report is repeated so that the window stays responsive.

#include "GridExport.h"

#include <QByteArray>
#include <QHash>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class QTemporaryDir;

class GridExcelExport : public GridExport
{
public:
    /// Rows of one worksheet, the title row included.
    static constexpr int MaxSheetRows = 1048576;

    GridExcelExport();
    ~GridExcelExport() override;

    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    Orientation orientation() const { return m_orientation; }
    /// Fits every column's width to its longest text (off by default).
    void setAutoFit(bool autoFit) { m_autoFit = autoFit; }
    bool autoFit() const { return m_autoFit; }
    /// Rows per worksheet, the title row included; at most MaxSheetRows, at least 2.
    void setMaxRowsPerSheet(int rows);
    int maxRowsPerSheet() const { return m_maxRowsPerSheet; }

    /// Characters one cell holds. A longer text (a catalogue written by another tool may have one) is
    /// cut to this length, its last character "…", rather than failing the export.
    static constexpr int MaxCellCharacters = 32767;
    /// Cells of the last export that were cut to MaxCellCharacters.
    int truncatedCells() const { return m_truncatedCells; }

protected:
    bool writeDocument() override;
    bool saveDocument() override;
    void closeDocument() override;

private:
    enum class CellKind { Plain, Date, DateTime };

    bool startSheet();
    void finishSheet();
    bool writeRow(int row, int sheetRow);
    lxw_format* cellFormat(Qt::Alignment alignment, CellKind kind);
    /// The text a cell can hold: without NUL characters, cut to MaxCellCharacters.
    QString cellText(const QString& text);

    Orientation m_orientation = Orientation::Portrait;
    bool m_autoFit = false;
    int m_maxRowsPerSheet = MaxSheetRows;

    std::unique_ptr<QTemporaryDir> m_folder;
    QByteArray m_folderName;
    QString m_workbookPath;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    int m_sheetCount = 0;
    int m_truncatedCells = 0;
    lxw_format* m_titleFormat = nullptr;
    QHash<int, lxw_format*> m_formats;
    std::vector<const RecordColumn*> m_visible;
    std::vector<int> m_widest; ///< characters of the longest text per visible column on this sheet
};
