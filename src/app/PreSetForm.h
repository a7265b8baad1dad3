#pragma once
// "Задайте имя предустановки": asks for the name to save the search window's settings under, offering
// the names already saved. The saving itself is the search window's, handed in as a function; every
// name passes SearchPresets::isValidNewName() first, so a name typed here never reaches a file outside
// the preset folder.

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

class PreSetForm : public QDialog
{
    Q_OBJECT
public:
    /// save writes the preset of a name; false with a reason when it could not.
    using Save = std::function<bool(const QString& name, QString* error)>;

    PreSetForm(const QString& dataFolder, Save save, QWidget* parent = nullptr);

signals:
    /// OK was pressed: the preset menu may have to be filled again.
    void presetsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void formShow();
    /// FillPresetNameList
    void fillPresetNameList();
    void okButtonClick();
    void saveAndClose(const QString& name);

    QString m_dataFolder;
    Save m_save;
    QComboBox* m_preSetComboBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
