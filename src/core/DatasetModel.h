#pragma once
// Table model over a Dataset: one row per visible row, one column per visible field. It listens to
// the dataset's signals and holds no rows of its own. The current row is the dataset's; views
// synchronise their current index with it.

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class Dataset;

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        RawValueRole = Qt::UserRole + 1, ///< the field's value as stored (bool, date, number, text)
        FieldNameRole, ///< header: the field's name
    };

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    /// Field index of a model column, or -1.
    int fieldOfColumn(int column) const;
    /// Model column of a field name, or -1.
    int columnOfField(const QString& name) const;
    /// Replaces a column's title (the content grid shows its row count in it).
    void setColumnTitle(int column, const QString& title);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuildColumns();

    QPointer<Dataset> m_dataset;
    std::vector<int> m_columns; // visible field indexes
    QHash<int, QString> m_titles;
};
