#pragma once
// "Поиск": the advanced search window. It holds only its settings; the search itself is the catalogue
// model's (AdvancedSearch builds the query, CatalogueModel::advancedSearch() puts it on the list), and
// the main window learns of the new lists from the model's signals. Presets of its settings are files
// of SearchPresets, saved under a name through PreSetForm and offered in the menu of its preset button.
//
// Made once and kept for the run: the pattern, the choices, the check marks of the categories and the
// shown or hidden extra criteria stay between showings. The borrower and media-type lists are filled at
// every showing; the category list only at the first and after the categories changed.

#include "AdvancedSearch.h"
#include "SearchPresets.h"

#include <QDialog>

class CatalogueModel;
class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

class FindForm : public QDialog
{
    Q_OBJECT
public:
    FindForm(CatalogueModel* model, QWidget* parent = nullptr);

    /// SavePreset: writes the window's settings as the preset of that name.
    bool savePreset(const QString& name, QString* error = nullptr);
    /// LoadPreset: applies the preset of that name; says what it could not read.
    void loadPreset(const QString& name);
    /// FillPresetMenu: the preset button's menu as the folder is now.
    void fillPresetMenu();

    /// The caption of the "more" button: the extra criteria count while it is AdvancedSearch::ShownCaption.
    QString moreCaption() const { return m_moreCaption; }
    /// The settings as a search would use them.
    AdvancedSearch::Criteria criteria() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void formShow();
    void findButtonClick();
    void moreButtonClick();
    void homeRadioGroupClick();
    void fillCategoryList();
    void fillBorrowerList();
    void fillDiskTypeList();
    void preSetClick(QAction* item);
    void savePreSetBitBtnClick();
    void setMoreCaption(const QString& caption);
    void setHomeIndex(int index);
    SearchPreset currentPreset() const;
    void applyPreset(const SearchPreset& preset);

    CatalogueModel* m_model;
    /// The category list waits to be filled again (first showing, categories changed).
    bool m_categoriesStale = true;
    QString m_moreCaption;

    QLineEdit* m_findEdit = nullptr;
    QComboBox* m_whereComboBox = nullptr;
    QComboBox* m_findOptComboBox = nullptr;
    QPushButton* m_moreButton = nullptr;
    QGroupBox* m_addonGroupBox = nullptr;
    QListWidget* m_catCheckList = nullptr;
    QGroupBox* m_homeRadioGroup = nullptr;
    QButtonGroup* m_homeButtons = nullptr;
    QLabel* m_whoLabel = nullptr;
    QComboBox* m_whoComboBox = nullptr;
    QComboBox* m_diskTypeComboBox = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_cancelFindButton = nullptr;
    QToolButton* m_savePreSetBitBtn = nullptr;
    QToolButton* m_loadPreSetButton = nullptr;
    QMenu* m_preSetPopupMenu = nullptr;
};
