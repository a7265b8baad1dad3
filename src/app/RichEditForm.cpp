#include "RichEditForm.h"

#include "AppSettings.h"
#include "CommentTemplates.h"
#include "MessageService.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TemplateForm.h"
#include "ViewOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QMainWindow>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString NoTemplates = QStringLiteral("(нет шаблонов)");
const QString CustomColour = QStringLiteral("(по выбору)");

const QStringList FontNames = {
    QStringLiteral("Arial"),  QStringLiteral("Comic Sans MS"),   QStringLiteral("Courier New"),
    QStringLiteral("Impact"), QStringLiteral("MS Mincho"),       QStringLiteral("MS Sans Serif"),
    QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"), QStringLiteral("Verdana"),
};

const QStringList FontSizes = {
    QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
    QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
    QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
    QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72"),
};

struct NamedColour
{
    const char* name;
    QRgb rgb;
};

// The sixteen colours of the Windows palette the catalogues were written with.
const NamedColour Colours[] = {
    { "Чёрный", 0x000000 },      { "Бордовый", 0x800000 },   { "Зелёный", 0x008000 },      { "Оливковый", 0x808000 },
    { "Тёмно-синий", 0x000080 }, { "Фиолетовый", 0x800080 }, { "Сине-зелёный", 0x008080 }, { "Серый", 0x808080 },
    { "Серебристый", 0xC0C0C0 }, { "Красный", 0xFF0000 },    { "Салатовый", 0x00FF00 },    { "Жёлтый", 0xFFFF00 },
    { "Синий", 0x0000FF },       { "Фуксия", 0xFF00FF },     { "Голубой", 0x00FFFF },      { "Белый", 0xFFFFFF },
};

QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

} // namespace

RichEditForm::RichEditForm(const QString& dataFolder, QWidget* parent, AppSettings* settings)
    : QDialog(parent)
    , m_dataFolder(dataFolder)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("RichEditForm"));
    setWindowTitle(QStringLiteral("Расширенное редактирование комментариев"));
    setSizeGripEnabled(true);
    resize(680, 440);
    buildControls();
}

QAction* RichEditForm::toolAction(QToolBar* bar, const QString& name, const QString& icon, const QString& text)
{
    // The desktop's icon where it has one, the program's own otherwise.
    auto* action = new QAction(
        QIcon::fromTheme(icon, QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".svg"))), text, this);
    action->setObjectName(name);
    action->setToolTip(text);
    bar->addAction(action);
    // Shortcuts work wherever the focus is in the window, tool bars included.
    addAction(action);
    return action;
}

void RichEditForm::buildControls()
{
    m_comRichEdit = new QTextEdit(this);
    m_comRichEdit->setObjectName(QStringLiteral("ComRichEdit"));
    m_comRichEdit->setAcceptRichText(true);
    m_comRichEdit->setContextMenuPolicy(Qt::CustomContextMenu);

    m_standardBar = new QToolBar(QStringLiteral("Стандартная"), this);
    m_standardBar->setObjectName(QStringLiteral("StandardBar"));
    m_saveButton = toolAction(m_standardBar, QStringLiteral("SaveButton"), QStringLiteral("document-save"),
                              QStringLiteral("Сохранить как шаблон"));
    m_saveButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_templatesList = new QComboBox(this);
    m_templatesList->setObjectName(QStringLiteral("TemplatesList"));
    m_templatesList->setToolTip(QStringLiteral("Загрузить шаблон"));
    m_templatesList->setMinimumContentsLength(16);
    m_templatesList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_standardBar->addWidget(m_templatesList);
    m_standardBar->addSeparator();
    m_cutButton = toolAction(m_standardBar, QStringLiteral("CutButton"), QStringLiteral("edit-cut"),
                             QStringLiteral("Вырезать"));
    m_copyButton = toolAction(m_standardBar, QStringLiteral("CopyButton"), QStringLiteral("edit-copy"),
                              QStringLiteral("Копировать"));
    m_pasteButton = toolAction(m_standardBar, QStringLiteral("PasteButton"), QStringLiteral("edit-paste"),
                               QStringLiteral("Вставить"));

    m_formatBar = new QToolBar(QStringLiteral("Форматирование"), this);
    m_formatBar->setObjectName(QStringLiteral("FormatBar"));
    m_fontCombo = new QComboBox(this);
    m_fontCombo->setObjectName(QStringLiteral("FontCombo"));
    m_fontCombo->setToolTip(QStringLiteral("Шрифт"));
    m_fontCombo->addItems(FontNames);
    m_formatBar->addWidget(m_fontCombo);
    m_sizeCombo = new QComboBox(this);
    m_sizeCombo->setObjectName(QStringLiteral("SizeCombo"));
    m_sizeCombo->setToolTip(QStringLiteral("Размер шрифта"));
    m_sizeCombo->setEditable(true);
    m_sizeCombo->setInsertPolicy(QComboBox::NoInsert);
    m_sizeCombo->addItems(FontSizes);
    m_sizeCombo->lineEdit()->setMaxLength(2);
    m_sizeCombo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_sizeCombo));
    m_formatBar->addWidget(m_sizeCombo);
    m_formatBar->addSeparator();
    m_boldButton = toolAction(m_formatBar, QStringLiteral("BoldButton"), QStringLiteral("format-text-bold"),
                              QStringLiteral("Полужирный"));
    m_boldButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_italicButton = toolAction(m_formatBar, QStringLiteral("ItalicButton"), QStringLiteral("format-text-italic"),
                                QStringLiteral("Курсивный"));
    m_italicButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_underLnButton = toolAction(m_formatBar, QStringLiteral("UnderLnButton"), QStringLiteral("format-text-underline"),
                                 QStringLiteral("Подчёркнутый"));
    m_underLnButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    for (QAction* style : { m_boldButton, m_italicButton, m_underLnButton })
        style->setCheckable(true);
    m_formatBar->addSeparator();
    m_leftButton = toolAction(m_formatBar, QStringLiteral("LeftButton"), QStringLiteral("format-justify-left"),
                              QStringLiteral("По левому краю"));
    m_centerButton = toolAction(m_formatBar, QStringLiteral("CenterButton"), QStringLiteral("format-justify-center"),
                                QStringLiteral("По центру"));
    m_rightButton = toolAction(m_formatBar, QStringLiteral("RightButton"), QStringLiteral("format-justify-right"),
                               QStringLiteral("По правому краю"));
    m_alignGroup = new QActionGroup(this);
    m_alignGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* align : { m_leftButton, m_centerButton, m_rightButton }) {
        align->setCheckable(true);
        m_alignGroup->addAction(align);
    }
    m_leftButton->setChecked(true);
    m_formatBar->addSeparator();
    m_fontColorCombo = new QComboBox(this);
    m_fontColorCombo->setObjectName(QStringLiteral("FontColorCombo"));
    m_fontColorCombo->setToolTip(QStringLiteral("Цвет текста"));
    m_fontColorCombo->addItem(QStringLiteral("Авто"));
    for (const NamedColour& colour : Colours)
        m_fontColorCombo->addItem(swatch(QColor(colour.rgb)), QString::fromUtf8(colour.name), QColor(colour.rgb));
    m_fontColorCombo->addItem(CustomColour);
    m_fontColorCombo->setCurrentIndex(1);
    m_formatBar->addWidget(m_fontColorCombo);

    // The bars live in a main window of their own inside the dialog, so they dock, float and hide as
    // the main window's do, and their layout is one state to keep.
    m_barHost = new QMainWindow(this);
    // A main window is always made a window of its own; this one is a part of the dialog.
    m_barHost->setWindowFlags(Qt::Widget);
    m_barHost->setObjectName(QStringLiteral("EditBarsHost"));
    m_barHost->addToolBar(Qt::TopToolBarArea, m_standardBar);
    m_barHost->addToolBarBreak(Qt::TopToolBarArea);
    m_barHost->addToolBar(Qt::TopToolBarArea, m_formatBar);
    m_barHost->setCentralWidget(m_comRichEdit);
    if (m_settings)
        m_barHost->restoreState(m_settings->editBarsState());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_barHost, 1);

    for (QWidget* control : { static_cast<QWidget*>(m_fontCombo), static_cast<QWidget*>(m_sizeCombo),
                              static_cast<QWidget*>(m_sizeCombo->lineEdit()), static_cast<QWidget*>(m_fontColorCombo) })
        control->installEventFilter(this);

    connect(m_comRichEdit, &QTextEdit::cursorPositionChanged, this, &RichEditForm::refreshFormatControls);
    connect(m_comRichEdit, &QTextEdit::selectionChanged, this, &RichEditForm::refreshFormatControls);
    connect(m_comRichEdit, &QTextEdit::customContextMenuRequested, this, &RichEditForm::showContextMenu);
    connect(m_saveButton, &QAction::triggered, this, &RichEditForm::saveButtonClick);
    connect(m_templatesList, &QComboBox::activated, this, &RichEditForm::templatesListClick);
    connect(m_cutButton, &QAction::triggered, m_comRichEdit, &QTextEdit::cut);
    connect(m_copyButton, &QAction::triggered, m_comRichEdit, &QTextEdit::copy);
    connect(m_pasteButton, &QAction::triggered, m_comRichEdit, &QTextEdit::paste);
    for (QAction* style : { m_boldButton, m_italicButton, m_underLnButton })
        connect(style, &QAction::triggered, this, &RichEditForm::boldButtonClick);
    connect(m_alignGroup, &QActionGroup::triggered, this, &RichEditForm::alignButtonClick);
    connect(m_fontCombo, &QComboBox::currentTextChanged, this, &RichEditForm::fontComboChange);
    connect(m_sizeCombo, &QComboBox::currentTextChanged, this, &RichEditForm::sizeComboChange);
    connect(m_fontColorCombo, &QComboBox::currentIndexChanged, this, &RichEditForm::fontColorComboChange);
}

void RichEditForm::setRtf(const QString& rtf)
{
    RtfReader reader;
    reader.read(rtf, m_comRichEdit->document());
    m_comRichEdit->document()->setModified(false);
}

QString RichEditForm::rtf() const
{
    const QTextDocument* document = m_comRichEdit->document();
    return document->isEmpty() ? QString() : RtfWriter::toRtfText(*document);
}

bool RichEditForm::isModified() const
{
    return m_comRichEdit->document()->isModified();
}

void RichEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        formShow();
}

bool RichEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        m_formatControlFlag = true;
    return QDialog::eventFilter(watched, event);
}

void RichEditForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_settings && !event->spontaneous())
        m_settings->setEditBarsState(m_barHost->saveState());
}

void RichEditForm::formShow()
{
    if (m_settings)
        ViewOptions::applyLook(m_settings, { m_standardBar, m_formatBar });
    refreshFormatControls();
    fillTemplateList();
    // Typing starts in the box's own font, whatever the comment ended with.
    m_comRichEdit->setCurrentCharFormat(QTextCharFormat());
    m_comRichEdit->setFocus();
}

void RichEditForm::fillTemplateList()
{
    m_templatesList->clear();
    const QStringList names = CommentTemplates::names(m_dataFolder);
    m_templatesList->addItems(names.isEmpty() ? QStringList { NoTemplates } : names);
}

void RichEditForm::refreshFormatControls()
{
    m_formatControlFlag = false;
    const QTextCharFormat format = m_comRichEdit->currentCharFormat();
    const QFont font = format.font().resolve(m_comRichEdit->document()->defaultFont());

    const QSignalBlocker fontBlocker(m_fontCombo);
    m_fontCombo->setCurrentIndex(m_fontCombo->findText(font.family()));
    const QSignalBlocker sizeBlocker(m_sizeCombo);
    const qreal size = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
    m_sizeCombo->setEditText(size > 0 ? QString::number(qRound(size)) : QString());

    m_boldButton->setChecked(font.bold());
    m_italicButton->setChecked(font.italic());
    m_underLnButton->setChecked(font.underline());

    const Qt::Alignment alignment = m_comRichEdit->alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignRight)
        m_rightButton->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        m_centerButton->setChecked(true);
    else
        m_leftButton->setChecked(true);

    const QSignalBlocker colourBlocker(m_fontColorCombo);
    if (format.foreground().style() == Qt::NoBrush) {
        m_fontColorCombo->setCurrentIndex(0);
    } else {
        const QColor colour = format.foreground().color();
        int index = m_fontColorCombo->findData(colour);
        if (index < 0) {
            // A colour outside the palette gets an entry of its own just before "(по выбору)".
            index = m_fontColorCombo->count() - 1;
            m_fontColorCombo->insertItem(index, swatch(colour), colour.name(), colour);
        }
        m_fontColorCombo->setCurrentIndex(index);
    }
}

void RichEditForm::saveButtonClick()
{
    TemplateForm form(m_dataFolder, m_comRichEdit->document(), this);
    connect(&form, &TemplateForm::templatesChanged, this, [this] {
        fillTemplateList();
        emit templatesChanged();
    });
    form.exec();
}

void RichEditForm::templatesListClick(int index)
{
    const QString name = m_templatesList->itemText(index);
    if (index < 0 || name == NoTemplates)
        return;
    const QString shownPath = CommentTemplates::folder(m_dataFolder) + name + QStringLiteral(".rtf");
    const QString path = CommentTemplates::path(m_dataFolder, name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        MessageService::error(this, QStringLiteral("Не удалось загрузить файл ") + shownPath, file.errorString());
        return;
    }
    RtfReader reader;
    reader.read(&file, m_comRichEdit->document());
    // Replacing the document is a change of the comment, even where the text happens to be the same.
    m_comRichEdit->document()->setModified(true);
    refreshFormatControls();
}

void RichEditForm::delButtonClick()
{
    m_comRichEdit->textCursor().removeSelectedText();
}

void RichEditForm::boldButtonClick()
{
    // The selection gets exactly the styles whose toggles are down; strike-out is no toggle and goes.
    QTextCharFormat format;
    format.setFontWeight(m_boldButton->isChecked() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(m_italicButton->isChecked());
    format.setFontUnderline(m_underLnButton->isChecked());
    format.setFontStrikeOut(false);
    m_comRichEdit->mergeCurrentCharFormat(format);
}

void RichEditForm::alignButtonClick(QAction* action)
{
    if (action == m_centerButton)
        m_comRichEdit->setAlignment(Qt::AlignHCenter);
    else if (action == m_rightButton)
        m_comRichEdit->setAlignment(Qt::AlignRight);
    else
        m_comRichEdit->setAlignment(Qt::AlignLeft);
}

void RichEditForm::fontComboChange(const QString& family)
{
    if (!m_formatControlFlag || family.isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies({ family });
    m_comRichEdit->mergeCurrentCharFormat(format);
}

void RichEditForm::sizeComboChange(const QString& text)
{
    if (!m_formatControlFlag || text.isEmpty())
        return;
    const int size = text.toInt();
    if (size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    m_comRichEdit->mergeCurrentCharFormat(format);
}

void RichEditForm::fontColorComboChange(int index)
{
    if (!m_formatControlFlag || index < 0)
        return;
    QTextCharFormat format;
    if (index == 0) {
        clearTextColour();
        return;
    } else if (m_fontColorCombo->itemText(index) == CustomColour) {
        const QColor chosen = MessageService::instance()->getColor(this, m_comRichEdit->textColor());
        if (!chosen.isValid())
            return;
        format.setForeground(chosen);
    } else {
        format.setForeground(m_fontColorCombo->itemData(index).value<QColor>());
    }
    m_comRichEdit->mergeCurrentCharFormat(format);
}

void RichEditForm::clearTextColour()
{
    // A merged format cannot take a property away, so every fragment of the selection loses its colour
    // one by one; without a selection the colour of what is typed next goes.
    QTextCursor cursor = m_comRichEdit->textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = m_comRichEdit->currentCharFormat();
        format.clearForeground();
        m_comRichEdit->setCurrentCharFormat(format);
        return;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Part
    {
        int from;
        int to;
        QTextCharFormat format;
    };
    // Collected first: changing formats merges and splits the fragments being walked.
    QList<Part> parts;
    for (QTextBlock block = m_comRichEdit->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            QTextCharFormat format = fragment.charFormat();
            format.clearForeground();
            parts.append({ from, to, format });
        }
    }
    cursor.beginEditBlock();
    for (const Part& part : parts) {
        QTextCursor range(m_comRichEdit->document());
        range.setPosition(part.from);
        range.setPosition(part.to, QTextCursor::KeepAnchor);
        range.setCharFormat(part.format);
    }
    cursor.endEditBlock();
}

void RichEditForm::showContextMenu(const QPoint& position)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Вырезать"), m_comRichEdit, &QTextEdit::cut);
    menu.addAction(QStringLiteral("Копировать"), m_comRichEdit, &QTextEdit::copy);
    menu.addAction(QStringLiteral("Вставить"), m_comRichEdit, &QTextEdit::paste);
    menu.addAction(QStringLiteral("Удалить"), this, &RichEditForm::delButtonClick);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Выделить всё"), m_comRichEdit, &QTextEdit::selectAll);
    menu.exec(m_comRichEdit->viewport()->mapToGlobal(position));
}
