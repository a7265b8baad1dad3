#pragma once
// The one seam through which the program asks and tells the user something or lets them pick a
// file. The real service shows Qt dialogs; tests install a ScriptedMessageService that records each
// message and answers from a script, so no test waits on a timer.

#include "RecentFolder.h"

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>

class MessageService
{
public:
    enum class Icon { Information, Warning, Error, Question };

    virtual ~MessageService() = default;

    virtual QMessageBox::StandardButton showMessage(QWidget* parent, Icon icon, const QString& caption,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton,
                                                    const QString& details = QString())
        = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
        = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
        = 0;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    /// A colour picked by the user, starting from initial; invalid when cancelled.
    virtual QColor getColor(QWidget* parent, const QColor& initial) = 0;

    static MessageService* instance();
    /// Installs a service (tests); nullptr restores the real one. Ownership stays with the caller.
    static void setInstance(MessageService* service);

    // The program's message forms: "Внимание!" for warnings and questions, "Ошибка!" for errors.
    static void information(QWidget* parent, const QString& text);
    static void warning(QWidget* parent, const QString& text);
    static void error(QWidget* parent, const QString& text, const QString& details = QString());
    /// The reason line of a failure's details, one layout for every export and backup failure:
    /// "Причина: " and the reason, its first letter lowered to run on; "" without a reason.
    static QString reasonLine(const QString& reason);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons
                                                = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
};

class DialogMessageService : public MessageService
{
public:
    QMessageBox::StandardButton showMessage(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, const QString& details) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    QColor getColor(QWidget* parent, const QColor& initial) override;

private:
    RecentFolder m_folders;
};

/// Records every message; answers questions and file dialogs from scripted queues. A question or a
/// file dialog without a scripted answer is recorded in unexpected() and answered with Cancel/empty.
class ScriptedMessageService : public MessageService
{
public:
    struct Shown
    {
        Icon icon;
        QString caption;
        QString text;
        QString details;
    };

    void setNextAnswer(QMessageBox::StandardButton answer) { m_answers.push_back(answer); }
    void setNextFileName(const QString& fileName) { m_fileNames.push_back(fileName); }
    void setNextColor(const QColor& color) { m_colors.push_back(color); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    const QStringList& unexpected() const { return m_unexpected; }
    bool answersLeft() const { return !m_answers.empty() || !m_fileNames.empty() || !m_colors.empty(); }
    void clear();

    QMessageBox::StandardButton showMessage(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, const QString& details) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    QColor getColor(QWidget* parent, const QColor& initial) override;

private:
    QString nextFileName(const QString& caption);

    QList<Shown> m_shown;
    QStringList m_unexpected;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::deque<QString> m_fileNames;
    std::deque<QColor> m_colors;
};
