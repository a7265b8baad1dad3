#pragma once
// The program's help: HTML pages built into the program, shown in a browser window that is made
// once and reused. "История версий" is one of its pages.

#include <QDialog>

class QTextBrowser;

class HelpForm : public QDialog
{
    Q_OBJECT
public:
    static const QString IndexPage; ///< "qrc:/help/index.html"
    static const QString HistoryPage; ///< "qrc:/help/history.html"
    static const QString EditorPage; ///< "qrc:/help/editor.html"

    explicit HelpForm(QWidget* parent = nullptr);
    /// Shows the window on a page and brings it to the front.
    void showPage(const QString& page);
    QUrl currentPage() const;

private:
    QTextBrowser* m_browser;
};
