#pragma once
// Finding a value in one column of a list, as the grids' "Найти в столбце" does: the text is
// compared with what the grid shows ("Да"/"Нет", dates as dd.MM.yyyy), the whole value or any part
// of it, with or without regard to case, from the row after (or before) the current one.

#include <QString>

class Dataset;

struct ColumnSearch
{
    QString text;
    bool forward = true;
    bool wholeValue = false;
    bool caseSensitive = false;
};

/// The first row past fromRow in the search's direction whose shown value of the field matches, or
/// -1. fromRow -1 searches forward from the first row; rowCount() searches backward from the last.
int findInColumn(const Dataset& dataset, int field, int fromRow, const ColumnSearch& search);
