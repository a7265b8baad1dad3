#pragma once
// A table model over a Dataset whose chosen fields can be changed in place: a text field through an
// editor, a yes/no field as a check box. Each change is written at once (edit, set, post on the
// dataset's row), as a bound grid cell of the catalogue does. Text of blanks is refused, since the
// lists it edits have no use for a name nobody can read; the owner says so to the user.

#include "Dataset.h"
#include "DatasetModel.h"

#include <QSet>

class EditableDatasetModel : public DatasetModel
{
    Q_OBJECT
public:
    EditableDatasetModel(Dataset* dataset, const QStringList& editableFields, QObject* parent = nullptr);

    /// While off, every cell is read-only.
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    /// A text of blanks was typed into field; nothing was written.
    void blankRefused(const QString& field);
    /// Writing a change failed; the row keeps its stored value.
    void writeFailed(const QString& error);
    /// A change was stored.
    void valueWritten(const QString& field);

private:
    bool isEditableField(int field) const;
    bool isBoolField(int field) const;

    QSet<QString> m_editableFields; // lower-case names
    bool m_editable = true;
};
