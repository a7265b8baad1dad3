#include "HelpForm.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

const QString HelpForm::IndexPage = QStringLiteral("qrc:/help/index.html");
const QString HelpForm::HistoryPage = QStringLiteral("qrc:/help/history.html");
const QString HelpForm::EditorPage = QStringLiteral("qrc:/help/editor.html");

HelpForm::HelpForm(QWidget* parent)
    : QDialog(parent)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справка"));
    // A help window stays open beside the program instead of blocking it.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(720, 640);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        setWindowTitle(m_browser->documentTitle().isEmpty() ? QStringLiteral("Справка") : m_browser->documentTitle());
    });
}

void HelpForm::showPage(const QString& page)
{
    m_browser->setSource(QUrl(page));
    show();
    raise();
    activateWindow();
}

QUrl HelpForm::currentPage() const
{
    return m_browser->source();
}
