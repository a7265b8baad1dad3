#include "Statistics.h"

#include "BaseDataModule.h"
#include "CatalogueSchema.h"
#include "CatalogueText.h"
#include "Database.h"
#include "Dataset.h"

#include <QLocale>

#include <cstdlib>

namespace Statistics {

namespace {

    const QLocale& russian()
    {
        static const QLocale locale(QLocale::Russian, QLocale::Russia);
        return locale;
    }

    qint64 scalar(BaseDataModule& data, const QString& sql)
    {
        Statement st(data.database(), sql);
        return st.step() ? st.int64(0) : 0;
    }

    QString count(qint64 n)
    {
        return QString::number(n);
    }

} // namespace

QString deletedLabel()
{
    return QStringLiteral("(удалён)");
}

qint64 diskCount(BaseDataModule& data)
{
    return scalar(data, QStringLiteral("SELECT COUNT(*) FROM Диски"));
}

qint64 movieRecords(BaseDataModule& data)
{
    return scalar(data, QStringLiteral("SELECT COUNT(*) FROM Кино"));
}

Series stock(BaseDataModule& data)
{
    // The same comparison as the "lent out" filter, so that the pie and the filtered list agree.
    const qint64 lent = scalar(data, QStringLiteral("SELECT COUNT(*) FROM Диски WHERE Home LIKE False"));
    const qint64 inStock = diskCount(data) - lent;
    return {
        { double(inStock), {}, QStringLiteral("В наличии: ") + count(inStock) + QLatin1Char(';'), QColor(0, 128, 0) },
        { double(lent), {}, QStringLiteral("Отданы: ") + count(lent) + QLatin1Char(';'), QColor(255, 0, 0) }
    };
}

Series categories(BaseDataModule& data)
{
    Dataset* cat = data.catTable();
    const int rows = qMin(cat->rowCount(), Catalogue::MaxCategories);
    if (rows == 0)
        return {};
    // One pass over the disks counts every category column at once.
    QStringList sums;
    for (int i = 0; i < rows; ++i)
        sums << QStringLiteral("ifnull(SUM(Cat%1 LIKE True), 0)").arg(i);
    Statement st(data.database(),
                 QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM Диски"));
    const bool ok = st.step();
    Series series;
    const int caption = cat->fieldIndex(QStringLiteral("Category"));
    for (int i = 0; i < rows; ++i) {
        const qint64 n = ok ? st.int64(i) : 0;
        series.append({ double(n),
                        {},
                        cat->value(i, caption).toString() + QStringLiteral(": ") + count(n) + QLatin1Char(';'),
                        {} });
    }
    return series;
}

Series films(BaseDataModule& data)
{
    const QString condition = CatalogueText::movieCategoryCondition(data.catTable(), CatalogueText::ConditionForm::Sql);
    const qint64 movies = scalar(data, QStringLiteral("SELECT COUNT(*) FROM Диски WHERE ") + condition);
    const qint64 others = diskCount(data) - movies;
    return { { double(movies), {}, QStringLiteral("Кино: ") + count(movies) + QLatin1Char(';'), {} },
             { double(others), {}, QStringLiteral("Остальные: ") + count(others) + QLatin1Char(';'), {} } };
}

Series mediaTypes(BaseDataModule& data)
{
    QHash<qint64, qint64> perType;
    Statement st(data.database(),
                 QStringLiteral("SELECT DiskType, COUNT(*) FROM Диски WHERE DiskType IS NOT NULL "
                                "GROUP BY DiskType"));
    while (st.step())
        perType.insert(st.int64(0), st.int64(1));
    Dataset* types = data.diskTypeTable();
    const int key = types->fieldIndex(QStringLiteral("Key"));
    const int name = types->fieldIndex(QStringLiteral("DiskType"));
    Series series;
    for (int row = 0; row < types->rowCount(); ++row) {
        const qint64 n = perType.value(types->value(row, key).toLongLong());
        if (n > 0)
            series.append({ double(n),
                            {},
                            types->value(row, name).toString() + QStringLiteral(": ") + count(n) + QLatin1Char(';'),
                            {} });
    }
    return series;
}

Series quality(BaseDataModule& data)
{
    Series series;
    Statement st(data.database(), QStringLiteral("SELECT Quality, COUNT(*) FROM Кино GROUP BY Quality"));
    while (st.step()) {
        const QString quality = st.isNull(0) ? QStringLiteral("Не указано") : st.text(0);
        series.append({ double(st.int64(1)),
                        {},
                        quality + QStringLiteral(": ") + count(st.int64(1)) + QStringLiteral("; "),
                        {} });
    }
    return series;
}

Series monthTotals(BaseDataModule& data)
{
    Series series;
    // Dates are ISO text: the first seven characters are the month.
    Statement st(data.database(),
                 QStringLiteral("SELECT substr(DateAdd, 1, 7) AS Month, COUNT(*) FROM Диски "
                                "WHERE DateAdd IS NOT NULL GROUP BY Month ORDER BY Month"));
    while (st.step()) {
        const QDate first = QDate::fromString(st.text(0) + QStringLiteral("-01"), Qt::ISODate);
        if (!first.isValid())
            continue;
        series.append({ double(st.int64(1)),
                        first,
                        russian().standaloneMonthName(first.month()) + QLatin1Char(' ') + QString::number(first.year()),
                        {} });
    }
    return series;
}

Series runningTotals(BaseDataModule& data)
{
    Series series;
    Statement st(data.database(),
                 QStringLiteral("SELECT DateAdd, COUNT(*) FROM Диски GROUP BY DateAdd ORDER BY DateAdd"));
    qint64 total = 0;
    while (st.step()) {
        const QDate date = st.isNull(0) ? QDate() : QDate::fromString(st.text(0).left(10), Qt::ISODate);
        // The undated disks (NULL sorts first) are there from the start.
        if (!date.isValid()) {
            total += st.int64(1);
            continue;
        }
        if (series.isEmpty()) {
            const QDate before = date.addDays(-1);
            series.append({ double(total), before, russian().toString(before, QLocale::ShortFormat), {} });
        }
        total += st.int64(1);
        series.append({ double(total), date, russian().toString(date, QLocale::ShortFormat), {} });
    }
    return series;
}

Series lendingsPerBorrower(BaseDataModule& data)
{
    Series series;
    Statement st(data.database(),
                 QStringLiteral("SELECT История.PeopleKey, Люди.Name, COUNT(*) FROM История "
                                "LEFT JOIN Люди ON Люди.Key = История.PeopleKey "
                                "GROUP BY История.PeopleKey ORDER BY История.PeopleKey"));
    while (st.step())
        series.append({ double(st.int64(2)), {}, st.isNull(1) ? deletedLabel() : st.text(1), {} });
    return series;
}

Series daysOut(BaseDataModule& data, const QDate& today)
{
    Series series;
    Statement st(data.database(),
                 QStringLiteral("SELECT История.DateOut, История.DateBack, Люди.Name, Диски.Number "
                                "FROM История LEFT JOIN Люди ON Люди.Key = История.PeopleKey "
                                "LEFT JOIN Диски ON Диски.Key = История.DiskKey ORDER BY История.Key"));
    while (st.step()) {
        const QDate out = QDate::fromString(st.text(0).left(10), Qt::ISODate);
        const QDate back = st.isNull(1) ? today : QDate::fromString(st.text(1).left(10), Qt::ISODate);
        qint64 days = (out.isValid() && back.isValid()) ? std::llabs(out.daysTo(back)) : 0;
        if (days == 0)
            days = 1;
        const QString who = st.isNull(2) ? deletedLabel() : st.text(2);
        const QString disk = st.isNull(3) ? deletedLabel() : st.text(3);
        series.append({ double(days), {}, who + QStringLiteral("\rдиск № ") + disk, {} });
    }
    return series;
}

} // namespace Statistics
