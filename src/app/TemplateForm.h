#pragma once
// "Задайте имя шаблона": asks for a template name and saves the extended editor's text under it. The
// document belongs to the caller and is only read. Every name goes through CommentTemplates::path(), so a
// name typed here never reaches a file outside the template folder.

#include <QDialog>

class QComboBox;
class QPushButton;
class QTextDocument;

class TemplateForm : public QDialog
{
    Q_OBJECT
public:
    TemplateForm(const QString& dataFolder, const QTextDocument* document, QWidget* parent = nullptr);

signals:
    /// OK was pressed with a name; the template lists may have to be refilled.
    void templatesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void formShow();
    void okButtonClick();
    void saveTemplate(const QString& path, const QString& name);

    QString m_dataFolder;
    const QTextDocument* m_document;
    QComboBox* m_templateComboBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
