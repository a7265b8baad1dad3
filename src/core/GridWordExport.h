#pragma once
// A word-processor document (.docx, Office Open XML) of a list, written without an office program:
// a table with a title row and one row per list row, then the line "Дата: " with the date and time
// of the export. The whole document uses the grid's font; the table is bordered with a shaded,
// bold title row that repeats on every page; the page is A4 in the chosen orientation.
//
// Data flow: writeDocument() assembles the package in a temporary file, streaming the table into
// the zip entry row by row; saveDocument() copies the finished package into the target device.
// Yes/no values are written as "Да" and "Нет" cell by cell, so no other text of the list is touched.

#include "GridExport.h"

#include <QByteArray>

#include <memory>

class QTemporaryFile;
class ZipWriter;

class GridWordExport : public GridExport
{
public:
    GridWordExport();
    ~GridWordExport() override;

    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    Orientation orientation() const { return m_orientation; }

protected:
    bool writeDocument() override;
    bool saveDocument() override;
    void closeDocument() override;

private:
    bool writePart(const QString& name, const QByteArray& xml);
    bool flushTable(bool force);
    QByteArray stylesXml() const;
    QByteArray cellXml(const QString& text, Qt::Alignment alignment, bool title, int width) const;

    Orientation m_orientation = Orientation::Portrait;
    std::unique_ptr<QTemporaryFile> m_package;
    std::unique_ptr<ZipWriter> m_zip;
    QByteArray m_pending;
};
