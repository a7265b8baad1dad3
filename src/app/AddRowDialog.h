#pragma once
// The add-a-name dialog of the reference lists: "Добавление категории" (with its film mark) and
// "Добавление должника". It appends a row when shown, binds the name (and the mark) to it, and
// stores it on OK with a name that is not blank; anything else discards the row. The two uses differ
// in their texts and control names, given as a Wording.

#include <QDialog>
#include <QVariant>

class CatalogueModel;
class Dataset;
class QCheckBox;
class QLineEdit;
class QPushButton;

class AddRowDialog : public QDialog
{
    Q_OBJECT
public:
    struct Wording
    {
        const char* objectName;
        const char* title;
        const char* label;
        const char* editName;
        const char* table; ///< the catalogue table, for the name's length
        const char* field;
        const char* markField; ///< a yes/no field with its check box, or nullptr
        const char* failMessage;
        int maxRows; ///< 0 for no limit
        bool keepsOrder; ///< the list is sorted by name: re-read it so the row goes to its place
    };
    static const Wording CategoryWording;
    static const Wording BorrowerWording;

    enum class Kind {
        Category, ///< "Добавление категории", with its film mark; at most ten categories
        Borrower, ///< "Добавление должника"
    };
    /// The model is told of a row stored.
    AddRowDialog(CatalogueModel* model, Kind kind, QWidget* parent);

    /// The key of the row stored by the last showing, or an invalid value when none was stored.
    QVariant addedKey() const { return m_addedKey; }

    /// Shows "Добавление категории"; returns the key of the category added (invalid for none).
    static QVariant addCategory(CatalogueModel* model, QWidget* parent);
    /// Shows "Добавление должника"; returns the key of the borrower added (invalid for none).
    static QVariant addBorrower(CatalogueModel* model, QWidget* parent);

signals:
    void rowAdded(const QVariant& key);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    CatalogueModel* m_model;
    Kind m_kind;
    Dataset* m_dataset;
    const Wording& m_wording;
    QLineEdit* m_edit;
    QCheckBox* m_mark = nullptr;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    bool m_pending = false;
    QVariant m_addedKey;
};
