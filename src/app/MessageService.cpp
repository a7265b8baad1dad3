#include "MessageService.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>

namespace {
MessageService* g_installed = nullptr;
} // namespace

MessageService* MessageService::instance()
{
    static DialogMessageService dialogs;
    return g_installed ? g_installed : &dialogs;
}

void MessageService::setInstance(MessageService* service)
{
    g_installed = service;
}

void MessageService::information(QWidget* parent, const QString& text)
{
    instance()->showMessage(parent, Icon::Information, QStringLiteral("Внимание!"), text, QMessageBox::Ok,
                            QMessageBox::Ok);
}

void MessageService::warning(QWidget* parent, const QString& text)
{
    instance()->showMessage(parent, Icon::Warning, QStringLiteral("Внимание!"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageService::error(QWidget* parent, const QString& text, const QString& details)
{
    instance()->showMessage(parent, Icon::Error, QStringLiteral("Ошибка!"), text, QMessageBox::Ok, QMessageBox::Ok,
                            details);
}

QMessageBox::StandardButton MessageService::question(QWidget* parent, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return instance()->showMessage(parent, Icon::Question, QStringLiteral("Внимание!"), text, buttons, defaultButton);
}

QString MessageService::reasonLine(const QString& reason)
{
    if (reason.isEmpty())
        return QString();
    QString text = reason;
    // "Не удалось ..." runs on in lower case; "RTF ..." and other abbreviations keep their capitals.
    if (text.size() > 1 && text.at(0).isUpper() && text.at(1).isLower())
        text[0] = text.at(0).toLower();
    return QStringLiteral("Причина: ") + text;
}

QMessageBox::StandardButton DialogMessageService::showMessage(QWidget* parent, Icon icon, const QString& caption,
                                                              const QString& text, QMessageBox::StandardButtons buttons,
                                                              QMessageBox::StandardButton defaultButton,
                                                              const QString& details)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Russian captions for the buttons the program uses.
    if (auto* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Да"));
    if (auto* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Нет"));
    if (auto* b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("ОК"));
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Отмена"));
    if (!details.isEmpty())
        box.setDetailedText(details);
    return QMessageBox::StandardButton(box.exec());
}

QString DialogMessageService::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter)
{
    const QString picked = QFileDialog::getOpenFileName(parent, caption, m_folders.startFolder(dir), filter);
    m_folders.remember(picked, false);
    return picked;
}

QString DialogMessageService::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter)
{
    const QString picked = QFileDialog::getSaveFileName(parent, caption, m_folders.startFolder(dir), filter);
    m_folders.remember(picked, false);
    return picked;
}

QString DialogMessageService::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    const QString picked = QFileDialog::getExistingDirectory(parent, caption, m_folders.startFolder(dir));
    m_folders.remember(picked, true);
    return picked;
}

QColor DialogMessageService::getColor(QWidget* parent, const QColor& initial)
{
    return QColorDialog::getColor(initial, parent);
}

QStringList ScriptedMessageService::texts() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        out << s.text;
    return out;
}

void ScriptedMessageService::clear()
{
    m_shown.clear();
    m_unexpected.clear();
    m_answers.clear();
    m_fileNames.clear();
    m_colors.clear();
}

QMessageBox::StandardButton ScriptedMessageService::showMessage(QWidget*, Icon icon, const QString& caption,
                                                                const QString& text,
                                                                QMessageBox::StandardButtons buttons,
                                                                QMessageBox::StandardButton, const QString& details)
{
    m_shown.append({ icon, caption, text, details });
    // A box with only OK needs no script; anything that asks does.
    if (buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton)
        return QMessageBox::Ok;
    if (m_answers.empty()) {
        m_unexpected << QStringLiteral("unscripted question: ") + text;
        return QMessageBox::Cancel;
    }
    const QMessageBox::StandardButton answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QString ScriptedMessageService::nextFileName(const QString& caption)
{
    if (m_fileNames.empty()) {
        m_unexpected << QStringLiteral("unscripted file dialog: ") + caption;
        return QString();
    }
    const QString name = m_fileNames.front();
    m_fileNames.pop_front();
    return name;
}

QString ScriptedMessageService::getOpenFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    return nextFileName(caption);
}

QString ScriptedMessageService::getSaveFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    return nextFileName(caption);
}

QString ScriptedMessageService::getExistingDirectory(QWidget*, const QString& caption, const QString&)
{
    return nextFileName(caption);
}

QColor ScriptedMessageService::getColor(QWidget*, const QColor&)
{
    if (m_colors.empty()) {
        m_unexpected << QStringLiteral("unscripted colour dialog");
        return QColor();
    }
    const QColor color = m_colors.front();
    m_colors.pop_front();
    return color;
}
