/*
 * Edits the automatic backup settings: how often a backup is made, as a number of days, and the
 * archive file it goes to. formShow() turns the stored day count into one of three radio choices,
 * and each change to a control sets m_changed. OK writes the settings only when something changed
 * and the choice is either off or has a usable absolute path. A negative count means off; counts
 * found in PeriodDays show in the period list, and any other count in the days box.
 */
#include "AutoBackUpForm.h"

#include "AppSettings.h"
#include "MessageService.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Days of the entries of PeriodComboBox, in list order.
constexpr int PeriodDays[] = { 0, 1, 7, 30 };

// The save dialog's filter; a chosen name without a suffix gets .kvb added.
const QString ArchiveFilter = QStringLiteral("Файл резервной копии базы (*.kvb)");

} // namespace

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the close button.
AutoBackUpForm::AutoBackUpForm(AppSettings* settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("AutoBackUpForm"));
    setWindowTitle(QStringLiteral("Настройки автоматического сохранения"));

    m_autoBkGroupBox = new QGroupBox(QStringLiteral("Периодичность автосохранения"), this);
    m_autoBkGroupBox->setObjectName(QStringLiteral("AutoBkGroupBox"));
    m_noRadioButton = new QRadioButton(QStringLiteral("Не использовать автосохранение"), m_autoBkGroupBox);
    m_noRadioButton->setObjectName(QStringLiteral("NoRadioButton"));
    m_periodRadioButton = new QRadioButton(QStringLiteral("Сохранять с периодичностью:"), m_autoBkGroupBox);
    m_periodRadioButton->setObjectName(QStringLiteral("PeriodRadioButton"));
    m_periodComboBox = new QComboBox(m_autoBkGroupBox);
    m_periodComboBox->setObjectName(QStringLiteral("PeriodComboBox"));
    m_periodComboBox->addItems({ QStringLiteral("каждый раз при зактытии"), QStringLiteral("ежедневно"),
                                 QStringLiteral("еженедельно"), QStringLiteral("ежемесячно") });
    m_daysRadioButton = new QRadioButton(QStringLiteral("Сохранять каждые "), m_autoBkGroupBox);
    m_daysRadioButton->setObjectName(QStringLiteral("DaysRadioButton"));
    m_daysSpinEdit = new QSpinBox(m_autoBkGroupBox);
    m_daysSpinEdit->setObjectName(QStringLiteral("DaysSpinEdit"));
    // The range is 1 to 1000 days; typed digits are also held back by the event filter installed
    // below.
    m_daysSpinEdit->setRange(1, 1000);
    m_daysSpinEdit->setValue(1);
    m_daysSpinEdit->installEventFilter(this);
    auto* daysLabel = new QLabel(QStringLiteral("дней"), m_autoBkGroupBox);

    auto* groupLayout = new QGridLayout(m_autoBkGroupBox);
    groupLayout->addWidget(m_noRadioButton, 0, 0, 1, 3);
    groupLayout->addWidget(m_periodRadioButton, 1, 0);
    groupLayout->addWidget(m_periodComboBox, 1, 1, 1, 2);
    groupLayout->addWidget(m_daysRadioButton, 2, 0);
    groupLayout->addWidget(m_daysSpinEdit, 2, 1);
    groupLayout->addWidget(daysLabel, 2, 2);

    m_fileLabel = new QLabel(QStringLiteral("Файл копии:"), this);
    m_fileLabel->setObjectName(QStringLiteral("FileLabel"));
    m_fileButtonEdit = new QLineEdit(this);
    m_fileButtonEdit->setObjectName(QStringLiteral("FileButtonEdit"));
    m_fileButtonEdit->setMinimumWidth(320);
    m_fileLabel->setBuddy(m_fileButtonEdit);
    QAction* browse
        = m_fileButtonEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("FileButtonEditButton"));
    browse->setToolTip(QStringLiteral("Выберите файл резервной копии"));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_autoBkGroupBox);
    layout->addWidget(m_fileLabel);
    layout->addWidget(m_fileButtonEdit);
    layout->addLayout(buttons);

    // toggled fires for both the button turning off and the one turning on, so a switch runs the
    // handler twice; it only recomputes enabled states and sets the flag.
    for (QRadioButton* radio : { m_noRadioButton, m_periodRadioButton, m_daysRadioButton })
        connect(radio, &QRadioButton::toggled, this, &AutoBackUpForm::noRadioButtonClick);
    connect(m_daysSpinEdit, &QSpinBox::valueChanged, this, &AutoBackUpForm::fileButtonEditChange);
    connect(m_periodComboBox, &QComboBox::currentIndexChanged, this, &AutoBackUpForm::fileButtonEditChange);
    connect(m_fileButtonEdit, &QLineEdit::textChanged, this, &AutoBackUpForm::fileButtonEditChange);
    connect(browse, &QAction::triggered, this, &AutoBackUpForm::fileButtonEditButtonClick);
    connect(m_okButton, &QPushButton::clicked, this, &AutoBackUpForm::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &AutoBackUpForm::cancelButtonClick);

    // This sets the initial enabled states through the toggled signal; formShow() replaces the
    // choice on every showing.
    m_noRadioButton->setChecked(true);
    setFixedSize(sizeHint());
}

bool AutoBackUpForm::isUsableArchivePath(const QString& path)
{
    // For instance "/home/u/backup.kvb" passes when /home/u is a folder, while "backup.kvb",
    // "/home/u/", an existing folder and a file in a missing folder all fail.
    const QFileInfo info(path);
    // A relative name would land in whatever folder the program happens to run in.
    return !path.isEmpty() && info.isAbsolute() && !path.endsWith(QLatin1Char('/')) && !info.isDir()
        && QFileInfo(info.absolutePath()).isDir();
}

void AutoBackUpForm::showEvent(QShowEvent* event)
{
    // Filled before the base class shows the window, so it never appears with the values of an
    // earlier showing.
    formShow();
    QDialog::showEvent(event);
}

void AutoBackUpForm::formShow()
{
    // Both controls are reset first, so the one not chosen shows its default rather than a value
    // from an earlier showing.
    m_periodComboBox->setCurrentIndex(0);
    m_daysSpinEdit->setValue(1);
    const int days = m_settings->autoBackupDays();
    // For example, 7 is found at index 2 and picks that list entry, 14 is not found and goes to
    // the days box, and -1 switches backup off.
    const int* period = std::find(std::begin(PeriodDays), std::end(PeriodDays), days);
    if (days < 0) {
        m_noRadioButton->setChecked(true);
    } else if (period != std::end(PeriodDays)) {
        m_periodRadioButton->setChecked(true);
        m_periodComboBox->setCurrentIndex(int(period - std::begin(PeriodDays)));
    } else {
        m_daysRadioButton->setChecked(true);
        // QSpinBox clamps to its range, so a stored count above 1000 shows as 1000.
        m_daysSpinEdit->setValue(days);
    }
    // Setting a radio button that is already checked emits no toggled signal, so the enabled
    // states are refreshed directly.
    noRadioButtonClick();
    m_fileButtonEdit->setText(m_settings->autoBackupFile());
    // This comes last because the radio, list and text changes above can all have set the flag.
    m_changed = false;
}

void AutoBackUpForm::noRadioButtonClick()
{
    m_changed = true;
    const bool off = m_noRadioButton->isChecked();
    m_periodComboBox->setEnabled(m_periodRadioButton->isChecked());
    m_daysSpinEdit->setEnabled(m_daysRadioButton->isChecked());
    // Both the period and the days choice need the file, so only the off choice disables it.
    m_fileButtonEdit->setEnabled(!off);
}

void AutoBackUpForm::fileButtonEditChange()
{
    m_changed = true;
}

// Returns true to swallow a key: every printable non-digit, and any digit once the value is above
// 100.
bool AutoBackUpForm::daysSpinEditKeyPress(QKeyEvent* event) const
{
    // Keys that type nothing (arrows, Delete, Enter, Tab) and shortcuts (Ctrl+A, Ctrl+V) are not this
    // handler's business.
    if (event->key() == Qt::Key_Backspace
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20)
        return false;
    // Above 100 one more digit would pass 1000; the spin buttons still reach it.
    return !(text.size() == 1 && text.at(0).isDigit() && m_daysSpinEdit->value() <= 100);
}

bool AutoBackUpForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the days box are filtered; all other events go to the base class.
    if (watched == m_daysSpinEdit && event->type() == QEvent::KeyPress)
        return daysSpinEditKeyPress(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void AutoBackUpForm::fileButtonEditButtonClick()
{
    const QString current = m_fileButtonEdit->text();
    // Starts in the folder of the current path, or with no folder given when the edit is empty.
    QString file = MessageService::instance()->getSaveFileName(
        this, QStringLiteral("Выберите файл резервной копии"),
        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(), ArchiveFilter);
    if (file.isEmpty())
        return;
    // For example, ".../base" becomes ".../base.kvb", while ".../base.bak" is kept as chosen.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".kvb");
    m_fileButtonEdit->setText(file);
}

int AutoBackUpForm::chosenDays() const
{
    if (m_noRadioButton->isChecked())
        return -1;
    if (m_periodRadioButton->isChecked())
        return PeriodDays[qBound(0, m_periodComboBox->currentIndex(), 3)];
    return m_daysSpinEdit->value();
}

void AutoBackUpForm::okButtonClick()
{
    // When nothing was touched, the stored settings are left as they were.
    if (!m_changed) {
        accept();
        return;
    }
    const QString file = m_fileButtonEdit->text();
    // With backup off, the path is not checked and is stored as it stands.
    if (m_noRadioButton->isChecked() || isUsableArchivePath(file)) {
        m_settings->setAutoBackup(chosenDays(), file);
        m_settings->sync();
        accept();
        return;
    }
    // The window stays open for the path to be mended.
    MessageService::error(this, QStringLiteral("Неверный путь для сохранения резервной копии!"));
}

void AutoBackUpForm::cancelButtonClick()
{
    reject();
}
