#include "EditableDatasetModel.h"

#include "Dataset.h"

EditableDatasetModel::EditableDatasetModel(Dataset* dataset, const QStringList& editableFields, QObject* parent)
    : DatasetModel(dataset, parent)
{
    for (const QString& name : editableFields)
        m_editableFields.insert(name.toLower());
}

bool EditableDatasetModel::isEditableField(int field) const
{
    return field >= 0 && dataset() && m_editableFields.contains(dataset()->field(field).name.toLower());
}

bool EditableDatasetModel::isBoolField(int field) const
{
    return field >= 0 && dataset() && dataset()->field(field).type == Dataset::FieldType::Bool;
}

Qt::ItemFlags EditableDatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = DatasetModel::flags(index);
    const int field = fieldOfColumn(index.column());
    if (!m_editable || !isEditableField(field))
        return flags;
    return flags | (isBoolField(field) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant EditableDatasetModel::data(const QModelIndex& index, int role) const
{
    const int field = fieldOfColumn(index.column());
    if (isBoolField(field)) {
        // A check box in place of "Да"/"Нет".
        if (role == Qt::DisplayRole)
            return QVariant();
        if (role == Qt::CheckStateRole)
            return dataset()->value(index.row(), field).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::EditRole && field >= 0)
        return dataset()->value(index.row(), field);
    return DatasetModel::data(index, role);
}

bool EditableDatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = fieldOfColumn(index.column());
    if (!m_editable || !isEditableField(field) || !index.isValid())
        return false;
    const bool boolField = isBoolField(field);
    if ((boolField && role != Qt::CheckStateRole) || (!boolField && role != Qt::EditRole))
        return false;
    Dataset* set = dataset();
    const QString name = set->field(field).name;
    QVariant stored = value;
    if (boolField) {
        stored = value.toInt() == Qt::Checked;
    } else if (value.toString().trimmed().isEmpty()) {
        emit blankRefused(name);
        return false;
    }
    if (set->currentRow() != index.row() && !set->moveTo(index.row()))
        return false;
    QString error;
    if (!set->edit(&error)) {
        emit writeFailed(error);
        return false;
    }
    set->setValue(name, stored);
    if (!set->post(&error)) {
        set->cancel();
        emit writeFailed(error);
        return false;
    }
    emit valueWritten(name);
    return true;
}
