#pragma once
// CSV text of a list: a line of column titles, then one line per row in which every value of an
// exportable column is followed by the separator - the last one too, so that a row line always ends
// with it while the title line does not. UTF-8 without byte-order mark, lines ending in CR LF.
//
// A value is enclosed in double quotes, with every double quote inside doubled, when QuoteEveryTime
// is on or when it holds the separator, a double quote or a line break: readers that split on the
// separator, or that treat a leading quote as an opening one, would otherwise see other columns or
// rows than the list has. A Null value is left out, so two separators meet.

#include "GridExport.h"

#include <QByteArray>

class GridCSVExport : public GridExport
{
public:
    enum class Separator { Tab, SemiColon, Comma, Space, Pipe };

    GridCSVExport();

    void setExportSeparator(Separator separator) { m_separator = separator; }
    Separator exportSeparator() const { return m_separator; }
    /// "\t", ";", ",", " " or "|".
    QString separatorText() const;
    /// The title line (on by default).
    void setShowColumnName(bool show) { m_showColumnName = show; }
    bool showColumnName() const { return m_showColumnName; }
    /// Quote every value (on by default), not only those that need it.
    void setQuoteEveryTime(bool quote) { m_quoteEveryTime = quote; }
    bool quoteEveryTime() const { return m_quoteEveryTime; }

protected:
    bool writeDocument() override;
    bool saveDocument() override;

private:
    QString quoted(const QString& text, bool always) const;

    Separator m_separator = Separator::Tab;
    bool m_showColumnName = true;
    bool m_quoteEveryTime = true;
};
