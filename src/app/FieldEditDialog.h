#pragma once
// The one-field edit dialog: renames the current row of a reference list or a content item. It puts
// the dataset's current row into edit state when shown, binds the field to its line edit, and ends
// that pending change: stored by OK (a blank text is refused), discarded otherwise (Cancel, Escape,
// the close box). The three uses differ only in their texts and control names, given as a Wording.

#include <QDialog>

class CatalogueModel;
class Dataset;
class QLineEdit;
class QPushButton;

class FieldEditDialog : public QDialog
{
    Q_OBJECT
public:
    struct Wording
    {
        const char* objectName;
        const char* title;
        const char* label;
        const char* editName;
        const char* okName;
        const char* cancelName;
        const char* table; ///< the catalogue table, for the field's length
        const char* field;
        int minimumWidth;
        const char* blankMessage;
        const char* failMessage;
        bool keepsOrder; ///< the list is sorted by the field: re-read it so the row goes to its place
    };
    static const Wording CategoryWording;
    static const Wording BorrowerWording;
    static const Wording ContentWording;

    enum class Kind {
        Category, ///< "Редактирование категории" on CatTable's current row
        Borrower, ///< "Редактирование имени" on PeopleTable's current row
        Content, ///< "Редактирование содержимого" on ConTable's current row (inside the disk editor)
    };
    /// The model is told of a stored category or borrower name.
    FieldEditDialog(CatalogueModel* model, Kind kind, QWidget* parent);

    /// Shows the dialog on the current row (put into edit state); true when OK stored the text.
    static bool run(CatalogueModel* model, Kind kind, QWidget* parent);

signals:
    /// OK stored the new text.
    void stored();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private slots:
    void okButtonClick();

private:
    static const Wording& wordingOf(Kind kind);

    CatalogueModel* m_model;
    Kind m_kind;
    Dataset* m_dataset;
    const Wording& m_wording;
    QLineEdit* m_edit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    bool m_loading = false;
};
