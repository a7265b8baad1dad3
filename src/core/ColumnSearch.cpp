#include "ColumnSearch.h"

#include "Dataset.h"

int findInColumn(const Dataset& dataset, int field, int fromRow, const ColumnSearch& search)
{
    if (search.text.isEmpty() || field < 0 || field >= dataset.fieldCount())
        return -1;
    const Qt::CaseSensitivity cs = search.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int rows = dataset.rowCount();
    const int step = search.forward ? 1 : -1;
    for (int row = qBound(-1, fromRow, rows) + step; row >= 0 && row < rows; row += step) {
        const QString shown = dataset.displayText(row, field);
        const bool match = search.wholeValue ? shown.compare(search.text, cs) == 0 : shown.contains(search.text, cs);
        if (match)
            return row;
    }
    return -1;
}
