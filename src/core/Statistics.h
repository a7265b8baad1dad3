#pragma once
// The nine statistics of the catalogue as plain numbers: each is a list of points (value, optional
// date on the X axis, label, optional colour) that the statistics window maps onto a chart. Every
// figure comes from one aggregate query on the catalogue's connection, never from walking the lists.

#include <QColor>
#include <QDate>
#include <QString>
#include <QVector>

class BaseDataModule;

namespace Statistics {

struct Point
{
    double value = 0;
    QDate x; ///< the point's place on a date axis (bars by month, the growth curve)
    QString label; ///< as shown on the slice or under the bar
    QColor color; ///< invalid: the chart's own colour
};
using Series = QVector<Point>;

/// The label of a history row whose borrower or disk no longer exists.
QString deletedLabel();

/// "Наличие": in stock and lent, both slices always.
Series stock(BaseDataModule& data);
/// "Категории": one slice per category in table order, also with no disks.
Series categories(BaseDataModule& data);
/// "Кино": disks of a film category and the rest.
Series films(BaseDataModule& data);
/// "Носители": one slice per media type in table order that has disks.
Series mediaTypes(BaseDataModule& data);
/// "Качество": movie records by quality, "Не указано" for none.
Series quality(BaseDataModule& data);
/// "Добавление": disks added per calendar month that has any, in date order.
Series monthTotals(BaseDataModule& data);
/// "Динамика": the running total of disks by adding date, from a start point the day before the
/// first date that holds the undated disks.
Series runningTotals(BaseDataModule& data);
/// "Одолженные": lendings per borrower over all time, returned or not.
Series lendingsPerBorrower(BaseDataModule& data);
/// "Сроки возврата": days out per lending, open lendings counted up to today (0 days count 1).
Series daysOut(BaseDataModule& data, const QDate& today);

/// Number of movie records (the second title line of "Качество").
qint64 movieRecords(BaseDataModule& data);
/// Number of disks in the catalogue.
qint64 diskCount(BaseDataModule& data);

} // namespace Statistics
