#include "RecordCommands.h"

#include "ActionSet.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Clock.h"
#include "Dataset.h"
#include "EditCatForm.h"
#include "EditForm.h"
#include "FilterCommands.h"
#include "InfoPanel.h"
#include "ListPages.h"
#include "MessageService.h"
#include "PeopleForm.h"
#include "WhoForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolBar>

RecordCommands::RecordCommands(CatalogueModel* model, ActionSet* actions, ListPages* pages, InfoPanel* panel,
                               FilterCommands* filters, PictureCommands* pictures, AppSettings* settings,
                               QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_actions(actions)
    , m_pages(pages)
    , m_panel(panel)
    , m_filters(filters)
    , m_pictures(pictures)
    , m_settings(settings)
    , m_window(window)
{
    QStyle* s = window->style();
    m_actions->make("NewButton", "Новый", "Новый диск", QKeySequence("Ctrl+N"))
        ->setIcon(QIcon(QStringLiteral(":/icons/disk-new.svg")));
    m_actions->make("EditButton", "Редактировать", "Редактировать диск", QKeySequence("Ctrl+E"))
        ->setIcon(QIcon(QStringLiteral(":/icons/disk-edit.svg")));
    m_actions->make("DelButton", "Удалить", "Удалить диск", QKeySequence("Shift+Del"))
        ->setIcon(QIcon(QStringLiteral(":/icons/disk-delete.svg")));
    m_actions->make("EditCatButton", "Категории...", "Редактировать список категорий", QKeySequence("F2"));
    m_actions->make("PeopleButton", "Должники...", "Редактировать список должников", QKeySequence("F3"));
    m_actions->make("InOutButton", "Отдать", "Отдать")->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
    m_actions->make("GoNumButton", "Перейти", "Перейти к диску с указанным номером")
        ->setIcon(QIcon(QStringLiteral(":/icons/go-number.svg")));

    connect(m_actions->get("NewButton"), &QAction::triggered, this, &RecordCommands::newButtonClick);
    connect(m_actions->get("EditButton"), &QAction::triggered, this, &RecordCommands::editButtonClick);
    connect(m_actions->get("DelButton"), &QAction::triggered, this, &RecordCommands::delButtonClick);
    connect(m_actions->get("InOutButton"), &QAction::triggered, this, &RecordCommands::inOutButtonClick);
    connect(m_actions->get("GoNumButton"), &QAction::triggered, this, &RecordCommands::goNumButtonClick);
    connect(m_actions->get("EditCatButton"), &QAction::triggered, this, &RecordCommands::editCatButtonClick);
    connect(m_actions->get("PeopleButton"), &QAction::triggered, this, &RecordCommands::peopleButtonClick);

    setLendDialog([this] {
        WhoForm who(m_model, m_window);
        return who.exec() == QDialog::Accepted ? who.borrower() : QVariant();
    });
}

void RecordCommands::buildNumberField(QToolBar* bar)
{
    auto* caption = new QLabel(QStringLiteral("Перейти к диску №"), bar);
    caption->setObjectName(QStringLiteral("NumEditLabel"));
    caption->setContentsMargins(4, 0, 4, 0);
    m_numEdit = new QLineEdit(bar);
    m_numEdit->setObjectName(QStringLiteral("NumEdit"));
    m_numEdit->setToolTip(QStringLiteral("Перейти к диску №"));
    caption->setBuddy(m_numEdit);
    bar->addWidget(caption);
    // A narrow field, as the designed 31 pixels, but never narrower than five digits in the font in use.
    const int digits = m_numEdit->fontMetrics().horizontalAdvance(QStringLiteral("99999"));
    m_numEdit->setFixedWidth(qMax(31, digits + 12));
    // Digits only; the value is read as a number when committed.
    m_numEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_numEdit));
    connect(m_numEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        m_goNumValue = text.isEmpty() ? -1 : (ok ? value : -2);
    });
    connect(m_numEdit, &QLineEdit::returnPressed, this, &RecordCommands::numEditChange);
    bar->addWidget(m_numEdit);
}

EditForm* RecordCommands::editForm()
{
    if (!m_editForm) {
        m_editForm = new EditForm(m_model, m_pictures, m_settings, m_window);
        m_editForm->setMovieWizard(m_movieWizard);
        m_editForm->setPosterDownload(m_posterDownload);
    }
    return m_editForm;
}

void RecordCommands::setPosterDownload(std::function<void()> download)
{
    m_posterDownload = std::move(download);
    if (m_editForm)
        m_editForm->setPosterDownload(m_posterDownload);
}

void RecordCommands::setMovieWizard(std::function<void(bool, std::function<void(bool)>)> wizard)
{
    m_movieWizard = std::move(wizard);
    if (m_editForm)
        m_editForm->setMovieWizard(m_movieWizard);
}

void RecordCommands::updateCommandStates()
{
    BaseDataModule* data = m_model->data();
    const bool connected = data->isConnected();
    m_actions->get("StatButton")->setEnabled(connected && data->diskTable()->rowCount() > 0);
    m_actions->get("DelButton")->setEnabled(false);
    const bool haveRows = connected && data->diskQuery()->rowCount() > 0 && data->conQuery()->rowCount() > 0;
    m_actions->get("EditButton")->setEnabled(haveRows);
    if (haveRows && m_pages->isDiskPage())
        m_actions->get("DelButton")->setEnabled(true);
    m_actions->get("ExportItem")->setEnabled(haveRows);
    m_actions->get("InOutButton")->setEnabled(haveRows);
}

void RecordCommands::newButtonClick()
{
    BaseDataModule* data = m_model->data();
    m_model->setListFilter(ListFilter::none());
    if (!data->diskTable()->isEmpty())
        m_filters->showEverything();
    EditForm* editor = editForm();
    if (!editor->beginNewDisk())
        return;
    m_model->setRelocateKey(data->diskTable()->value(QStringLiteral("Key")).toLongLong());
    m_panel->clearForNewRecord();
    m_pages->applyGridSorting();
    editor->exec();
    m_panel->showCategoryCaptions();
    updateCommandStates();
    m_panel->refreshInfoPanel();
    m_panel->conTableAfterScroll();
}

void RecordCommands::editButtonClick()
{
    if (!m_actions->get("EditButton")->isEnabled())
        return;
    BaseDataModule* data = m_model->data();
    Dataset* conQuery = data->conQuery();
    const QVariant contentKey
        = (!m_pages->isDiskPage() && !conQuery->isEmpty()) ? conQuery->value(QStringLiteral("Key")) : QVariant(0);
    // The editor starts on the comment the panel showed when the comment viewer had the focus.
    EditForm* editor = editForm();
    if (editor->beginDisk(data->diskQuery()->value(QStringLiteral("Key")).toLongLong(), m_panel->commentHasFocus(),
                          m_panel->commentDataset() != data->diskQuery()))
        editor->exec();
    m_panel->showCategoryCaptions();
    m_panel->diskQueryAfterScroll();
    m_panel->conTableAfterScroll();
    if (!m_pages->isDiskPage())
        conQuery->locate(QStringLiteral("Key"), contentKey);
}

void RecordCommands::delButtonClick()
{
    Dataset* diskQuery = m_model->data()->diskQuery();
    if (diskQuery->isEmpty())
        return;
    const QString number = diskQuery->value(QStringLiteral("Number")).toString();
    const auto answer = MessageService::instance()->showMessage(
        m_window, MessageService::Icon::Warning, QStringLiteral("Внимание!"),
        QStringLiteral("Вы уверены, что хотите удалить запись о диске №") + number,
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    QString error;
    if (!m_model->deleteDisk(diskQuery->value(QStringLiteral("Key")).toLongLong(), &error))
        MessageService::error(m_window, QStringLiteral("Не удалось удалить диск №") + number, error);
}

void RecordCommands::inOutButtonClick()
{
    if (!m_actions->get("EditButton")->isEnabled())
        return;
    BaseDataModule* data = m_model->data();
    Dataset* diskQuery = data->diskQuery();
    data->setQueryNotificationsAttached(false);
    if (!m_pages->isDiskPage())
        diskQuery->locate(QStringLiteral("Key"), data->conQuery()->value(QStringLiteral("LinkKey")));
    const qint64 key = diskQuery->value(QStringLiteral("Key")).toLongLong();
    // The in-stock filters drop the disk from the list: select its neighbour instead.
    qint64 neighbour = key;
    const ListFilter::Kind filter = m_model->listFilter().kind;
    if (filter == ListFilter::Kind::InStock || filter == ListFilter::Kind::Lent) {
        const int row = diskQuery->currentRow();
        const int other = row + 1 < diskQuery->rowCount() ? row + 1 : row - 1;
        if (other >= 0)
            neighbour = diskQuery->value(other, diskQuery->fieldIndex(QStringLiteral("Key"))).toLongLong();
    }
    const QDate today = Clock::instance().today();
    QString error;
    bool done = false;
    bool failed = false;
    if (!diskQuery->value(QStringLiteral("Home")).toBool()) {
        done = true;
        failed = !m_model->returnDisk(key, today, &error);
    } else if (m_lendDialog) {
        const QVariant borrower = m_lendDialog();
        if (borrower.isValid()) {
            done = true;
            failed = !m_model->lendDisk(key, borrower, today, &error);
        }
    }
    const bool changed = done && !failed;
    m_model->requeryLists({ changed ? neighbour : key });
    data->setQueryNotificationsAttached(true);
    if (!data->conQuery()->locate(QStringLiteral("LinkKey"), m_model->relocateKey()))
        data->conQuery()->first();
    if (diskQuery->isEmpty())
        m_panel->hidePicture();
    m_panel->refreshInfoPanel();
    if (failed)
        MessageService::error(m_window, QStringLiteral("Не удалось записать выдачу или возврат диска."), error);
}

void RecordCommands::goNumButtonClick()
{
    if (m_goNumValue >= 0) {
        m_numEdit->setText(QString::number(m_goNumValue));
        numEditChange();
    } else if (m_goNumValue == -2) {
        numEditChange();
    }
}

void RecordCommands::numEditChange()
{
    const QString text = m_numEdit->text();
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    BaseDataModule* data = m_model->data();
    Dataset* diskQuery = data->diskQuery();
    // A number beyond any disk number is simply not there.
    const int row = (ok && number <= 999999) ? diskQuery->findRow(QStringLiteral("Number"), number) : -1;
    if (row >= 0) {
        diskQuery->moveTo(row);
        const QVariant key = diskQuery->value(QStringLiteral("Key"));
        if (!data->conQuery()->locate(QStringLiteral("LinkKey"), key))
            data->conQuery()->first();
    } else {
        MessageService::information(m_window, QStringLiteral("В базе нет диска с таким номером!"));
    }
    m_numEdit->clear();
    m_goNumValue = -1;
}

void RecordCommands::editCatButtonClick()
{
    EditCatForm categories(m_model, m_window);
    categories.exec();
}

void RecordCommands::peopleButtonClick()
{
    PeopleForm people(m_model, m_window);
    people.exec();
}
