#pragma once
// An HTML page of a list: the Header lines (title and a style sheet with one rule per visible
// column, named by the column's place among all grid columns), a bordered table with a title row
// and one row per list row, then the Footer lines. Written in UTF-8 with CR LF line ends; the
// default Header declares the charset, since a page without one is read in the reader's locale.
// Every text that comes from the list, the titles or DocTitle is escaped, so a title such as
// "<b>Tom & Jerry</b>" shows as typed instead of becoming markup.

#include "GridExport.h"

#include <QByteArray>
#include <QStringList>

class GridHTMLExport : public GridExport
{
public:
    GridHTMLExport();

    void setIncludeColumnHeader(bool include) { m_includeColumnHeader = include; }
    bool includeColumnHeader() const { return m_includeColumnHeader; }
    /// Lines before the table; "<#TITLE>" becomes DocTitle and "#STYLE" the style rules (any case).
    void setHeader(const QStringList& lines) { m_header = lines; }
    QStringList header() const { return m_header; }
    void setFooter(const QStringList& lines) { m_footer = lines; }
    QStringList footer() const { return m_footer; }
    void setDocTitle(const QString& title) { m_docTitle = title; }
    QString docTitle() const { return m_docTitle; }

    /// The <font size> of a point size: 1 up to 8 pt ... 7 above 35 pt.
    static int htmlFontSize(int pointSize);
    /// Six upper-case hexadecimal digits of red, green and blue.
    static QString colorText(const QColor& color);

protected:
    bool writeDocument() override;
    bool saveDocument() override;

private:
    bool m_includeColumnHeader = true;
    QStringList m_header;
    QStringList m_footer;
    QString m_docTitle;
};
