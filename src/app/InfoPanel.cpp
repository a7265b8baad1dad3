#include "InfoPanel.h"

#include "ActionSet.h"
#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "CatalogueSchema.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "MoviePage.h"
#include "PictureFiles.h"
#include "RtfReader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Comments longer than this (characters of RTF) are shown by their beginning only.
constexpr int LargeCommentChars = 256 * 1024;
constexpr int PreviewChars = 64 * 1024;
} // namespace

InfoPanel::InfoPanel(CatalogueModel* model, ActionSet* actions, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_actions(actions)
    , m_window(window)
{
    buildBottomArea(window);
    buildRightArea(window);

    BaseDataModule* data = model->data();
    connect(data, &BaseDataModule::conTableScrolled, this, &InfoPanel::conTableAfterScroll);
    connect(data, &BaseDataModule::diskQueryScrolled, this, &InfoPanel::diskQueryAfterScroll);
    connect(data->diskQuery(), &Dataset::currentRowChanged, this, &InfoPanel::refreshDiskCard);
    for (Dataset* d : { data->diskQuery(), data->conQuery(), data->conTable() }) {
        connect(d, &Dataset::currentRowChanged, this, &InfoPanel::refreshComment);
        connect(d, &Dataset::didReset, this, &InfoPanel::refreshComment);
        connect(d, &Dataset::rowChanged, this, &InfoPanel::refreshComment);
    }
    connect(model, &CatalogueModel::picturesChanged, this, &InfoPanel::refreshInfoPanel);
    connect(model, &CatalogueModel::movieChanged, this, &InfoPanel::movieChanged);
    connect(model, &CatalogueModel::diskEditorActiveChanged, this, &InfoPanel::refreshInfoPanel);
    connect(model, &CatalogueModel::categoriesChanged, this, [this] {
        showCategoryCaptions();
        conTableAfterScroll();
    });
}

void InfoPanel::buildBottomArea(QWidget* window)
{
    m_bottomPanel = new QWidget(window);
    m_bottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottomLayout = new QVBoxLayout(m_bottomPanel);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_infoControl = new QTabWidget(m_bottomPanel);
    m_infoControl->setObjectName(QStringLiteral("InfoControl"));
    auto* comSheet = new QWidget;
    comSheet->setObjectName(QStringLiteral("ComTabSheet"));
    auto* comLayout = new QVBoxLayout(comSheet);
    comLayout->setContentsMargins(2, 2, 2, 2);
    m_comRichEdit = new QTextBrowser(comSheet);
    m_comRichEdit->setObjectName(QStringLiteral("ComRichEdit"));
    m_comRichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setCommentHint(false);
    m_comRichEdit->viewport()->installEventFilter(this);
    comLayout->addWidget(m_comRichEdit);
    m_movieTabSheet = new QWidget;
    m_movieTabSheet->setObjectName(QStringLiteral("MovieTabSheet"));
    auto* movieLayout = new QVBoxLayout(m_movieTabSheet);
    movieLayout->setContentsMargins(0, 0, 0, 0);
    m_movieScroll = new QScrollArea(m_movieTabSheet);
    m_movieScroll->setObjectName(QStringLiteral("MovieScroll"));
    m_movieScroll->setWidgetResizable(true);
    m_movieScroll->setFrameShape(QFrame::NoFrame);
    // The page wraps its values to the panel's width; only its height may need scrolling.
    m_movieScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_moviePage = new MoviePage(m_model->data()->movieTable(), m_movieScroll);
    m_movieScroll->setWidget(m_moviePage);
    m_movieScroll->viewport()->installEventFilter(this);
    movieLayout->addWidget(m_movieScroll);
    m_moviePage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_moviePage, &MoviePage::movieCardRequested, this,
            [this] { m_actions->get("MovieInfoButton")->trigger(); });
    connect(m_moviePage, &MoviePage::editRequested, this, [this] { m_actions->get("MovieEditButton")->trigger(); });
    QAction* card = m_actions->get("MovieInfoButton");
    connect(card, &QAction::changed, m_moviePage,
            [this, card] { m_moviePage->setMovieCardEnabled(card->isEnabled()); });
    m_moviePage->setMovieCardEnabled(card->isEnabled());
    m_infoControl->addTab(comSheet, QStringLiteral("Комментарии"));
    m_infoControl->addTab(m_movieTabSheet, QStringLiteral("Информация"));
    bottomLayout->addWidget(m_infoControl);
}

void InfoPanel::buildRightArea(QWidget* window)
{
    m_rightPanel = new QWidget(window);
    m_rightPanel->setObjectName(QStringLiteral("RightPanel"));
    m_rightPanel->setMinimumWidth(234);
    auto* rightLayout = new QVBoxLayout(m_rightPanel);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    auto* topRow = new QHBoxLayout;
    m_catGroupBox = new QGroupBox(QStringLiteral("Категории"), m_rightPanel);
    m_catGroupBox->setObjectName(QStringLiteral("CatGroupBox"));
    auto* catLayout = new QGridLayout(m_catGroupBox);
    catLayout->setVerticalSpacing(2);
    for (int i = 0; i < Catalogue::MaxCategories; ++i) {
        auto* box = new QCheckBox(m_catGroupBox);
        box->setObjectName(QStringLiteral("CatBox%1").arg(i));
        // Read-only: shows the current disk's membership, never changes it.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        box->setVisible(false);
        catLayout->addWidget(box, i % 5, i / 5);
        m_catBoxes[i] = box;
    }
    catLayout->setRowStretch(5, 1);
    topRow->addWidget(m_catGroupBox, 1);

    auto* stack = new QWidget(m_rightPanel);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    m_conGrid = new DataGrid(QStringLiteral("ConGrid"), stack);
    m_conGrid->setDataset(m_model->data()->conTable());
    m_conGrid->installEventFilter(this);
    stackLayout->addWidget(m_conGrid);
    m_diskGroupBox = new QGroupBox(QStringLiteral(" О диске"), stack);
    m_diskGroupBox->setObjectName(QStringLiteral("DiskGroupBox"));
    auto* cardLayout = new QGridLayout(m_diskGroupBox);
    cardLayout->addWidget(new QLabel(QStringLiteral("Диск №"), m_diskGroupBox), 0, 0);
    m_diskNumberLabel = new QLabel(m_diskGroupBox);
    m_diskNumberLabel->setObjectName(QStringLiteral("DiskNumberLabel"));
    cardLayout->addWidget(m_diskNumberLabel, 0, 1);
    m_diskTitleLabel = new QLabel(m_diskGroupBox);
    m_diskTitleLabel->setObjectName(QStringLiteral("DiskTitleLabel"));
    m_diskTitleLabel->setWordWrap(true);
    cardLayout->addWidget(m_diskTitleLabel, 1, 0, 1, 2);
    m_homeDBCheckBox = new QCheckBox(QStringLiteral("В наличии"), m_diskGroupBox);
    m_homeDBCheckBox->setObjectName(QStringLiteral("HomeDBCheckBox"));
    m_homeDBCheckBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_homeDBCheckBox->setFocusPolicy(Qt::NoFocus);
    cardLayout->addWidget(m_homeDBCheckBox, 2, 0, 1, 2);
    m_whoWhenPanel = new QWidget(m_diskGroupBox);
    m_whoWhenPanel->setObjectName(QStringLiteral("WhoWhenPanel"));
    auto* whoLayout = new QGridLayout(m_whoWhenPanel);
    whoLayout->setContentsMargins(0, 0, 0, 0);
    whoLayout->addWidget(new QLabel(QStringLiteral("Когда отдан:"), m_whoWhenPanel), 0, 0);
    m_dateOutLabel = new QLabel(m_whoWhenPanel);
    whoLayout->addWidget(m_dateOutLabel, 0, 1);
    whoLayout->addWidget(new QLabel(QStringLiteral("Кому отдан:"), m_whoWhenPanel), 1, 0);
    m_whoLabel = new QLabel(m_whoWhenPanel);
    whoLayout->addWidget(m_whoLabel, 1, 1);
    cardLayout->addWidget(m_whoWhenPanel, 3, 0, 1, 2);
    cardLayout->setRowStretch(4, 1);
    m_diskGroupBox->setVisible(false);
    stackLayout->addWidget(m_diskGroupBox);
    topRow->addWidget(stack, 1);
    rightLayout->addLayout(topRow, 1);

    m_imageMenuPanel = new QWidget(m_rightPanel);
    m_imageMenuPanel->setObjectName(QStringLiteral("ImageMenuPanel"));
    auto* imageLayout = new QVBoxLayout(m_imageMenuPanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    m_imageGroupBox = new QGroupBox(QStringLiteral("Изображение"), m_imageMenuPanel);
    m_imageGroupBox->setObjectName(QStringLiteral("ImageGroupBox"));
    auto* pictureLayout = new QVBoxLayout(m_imageGroupBox);
    m_dvdImage = new QLabel(m_imageGroupBox);
    m_dvdImage->setObjectName(QStringLiteral("DVDImage"));
    m_dvdImage->setAlignment(Qt::AlignCenter);
    m_dvdImage->setMinimumSize(120, 120);
    m_dvdImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pictureLayout->addWidget(m_dvdImage);
    // The picture follows the box's size. A splitter drag resizes it many times a second and a large
    // scan takes a while to decode, so the file is read again once the size has settled.
    m_rescaleTimer = new QTimer(this);
    m_rescaleTimer->setSingleShot(true);
    m_rescaleTimer->setInterval(150);
    connect(m_rescaleTimer, &QTimer::timeout, this, [this] {
        if (!m_picturePath.isEmpty() && !m_dvdImage->isHidden())
            showPicture(m_picturePath);
    });
    m_dvdImage->installEventFilter(this);
    imageLayout->addWidget(m_imageGroupBox);
    // Without a picture the area says so and how to add one, instead of being an empty grey field.
    m_noImageLabel = new QLabel(QStringLiteral("Нет изображения\n\nЧтобы загрузить изображение, щёлкните здесь "
                                               "правой кнопкой мыши"),
                                m_imageMenuPanel);
    m_noImageLabel->setObjectName(QStringLiteral("NoImageLabel"));
    m_noImageLabel->setAlignment(Qt::AlignCenter);
    m_noImageLabel->setWordWrap(true);
    m_noImageLabel->setFrameShape(QFrame::StyledPanel);
    m_noImageLabel->setForegroundRole(QPalette::PlaceholderText);
    m_noImageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_noImageLabel->setVisible(false);
    imageLayout->addWidget(m_noImageLabel);
    rightLayout->addWidget(m_imageMenuPanel, 2);
}

void InfoPanel::setImageMenu(QMenu* menu)
{
    connect(m_imageMenuPanel, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& pos) { menu->popup(m_imageMenuPanel->mapToGlobal(pos)); });
}

void InfoPanel::setMovieMenu(QMenu* menu)
{
    connect(m_moviePage, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& pos) { menu->popup(m_moviePage->mapToGlobal(pos)); });
}

void InfoPanel::setCatalogueEnabled(bool enabled)
{
    m_infoControl->setTabVisible(m_infoControl->indexOf(m_movieTabSheet), enabled);
    m_imageMenuPanel->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void InfoPanel::setDiskPage(bool diskPage)
{
    m_diskPage = diskPage;
    m_diskGroupBox->setVisible(!diskPage);
    m_conGrid->setVisible(diskPage);
    if (!diskPage)
        m_contentPictureTarget = false;
    setCommentHint(!diskPage);
    refreshInfoPanel();
    refreshDiskCard();
    refreshComment();
}

void InfoPanel::setCommentHint(bool content)
{
    m_comRichEdit->setToolTip(content ? QStringLiteral("Комментарии для содержимого")
                                      : QStringLiteral("Комментарии для диска"));
    m_comRichEdit->setStatusTip(m_comRichEdit->toolTip());
}

bool InfoPanel::commentHasFocus() const
{
    return m_comRichEdit->hasFocus();
}

void InfoPanel::showCategoryCaptions()
{
    for (QCheckBox* box : m_catBoxes)
        box->setVisible(false);
    Dataset* cat = m_model->data()->catTable();
    if (!cat->isOpen())
        return;
    const int captionField = cat->fieldIndex(QStringLiteral("Category"));
    for (int i = 0; i < cat->rowCount() && i < Catalogue::MaxCategories; ++i) {
        m_catBoxes[i]->setText(cat->value(i, captionField).toString());
        m_catBoxes[i]->setVisible(true);
    }
    cat->first();
    refreshDiskCard();
}

void InfoPanel::refreshDiskCard()
{
    Dataset* q = m_model->data()->diskQuery();
    const bool has = q->isOpen() && !q->isEmpty();
    for (int i = 0; i < Catalogue::MaxCategories; ++i)
        m_catBoxes[i]->setChecked(has && q->value(QStringLiteral("Cat%1").arg(i)).toBool());
    m_diskNumberLabel->setText(has ? q->value(QStringLiteral("Number")).toString() : QString());
    m_diskTitleLabel->setText(has ? q->value(QStringLiteral("Title")).toString() : QString());
    m_homeDBCheckBox->setChecked(!has || q->value(QStringLiteral("Home")).toBool());
    m_dateOutLabel->setText(has ? q->value(QStringLiteral("DateOut")).toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                : QString());
    m_whoLabel->setText(has ? q->value(QStringLiteral("Name")).toString() : QString());
    homeDBCheckBoxClick();
}

void InfoPanel::homeDBCheckBoxClick()
{
    const bool inStock = m_homeDBCheckBox->isChecked();
    m_whoWhenPanel->setVisible(!inStock);
    m_diskGroupBox->setFixedHeight(inStock ? 80 : 155);
}

void InfoPanel::updateContentTitle(bool withCount)
{
    m_conGrid->datasetModel()->setColumnTitle(
        0,
        withCount ? QStringLiteral("Содержимое (%1)").arg(m_model->data()->conTable()->rowCount())
                  : QStringLiteral("Содержимое"));
}

PictureCommands::Target InfoPanel::pictureTarget(bool forDelete) const
{
    BaseDataModule* data = m_model->data();
    Dataset* diskQuery = data->diskQuery();
    Dataset* records = diskQuery;
    if (!m_diskPage)
        records = data->conQuery();
    else if (!forDelete && m_contentPictureTarget)
        records = data->conTable();
    const bool hasDisk = diskQuery->isOpen() && !diskQuery->isEmpty();
    return PictureCommands::targetOf(m_model->dataFolder(), records, records != diskQuery,
                                     hasDisk ? diskQuery->value(QStringLiteral("Number")).toString() : QString());
}

void InfoPanel::hidePicture()
{
    m_imageGroupBox->setVisible(false);
    m_noImageLabel->setVisible(false);
}

void InfoPanel::resetMovieColumns()
{
    m_moviePage->resetColumns();
}

void InfoPanel::clearForNewRecord()
{
    hidePicture();
    m_infoControl->setCurrentIndex(0);
    m_infoControl->setTabVisible(m_infoControl->indexOf(m_movieTabSheet), false);
}

void InfoPanel::refreshInfoPanel()
{
    BaseDataModule* data = m_model->data();
    Dataset* diskQuery = data->diskQuery();
    Dataset* conQuery = data->conQuery();
    QAction* inOut = m_actions->get("InOutButton");
    // While the disk editor is up the panel rests: its record is being edited, and the editor shows
    // the picture itself.
    const bool active = diskQuery->isOpen() && conQuery->isOpen() && !diskQuery->isEmpty() && !conQuery->isEmpty()
        && !m_model->isDiskEditorActive();
    if (!active) {
        inOut->setEnabled(false);
        m_picturePath.clear();
        m_dvdImage->clear();
        m_dvdImage->setVisible(false);
    } else {
        const bool conGridFocused = m_contentPictureTarget;
        const QVariant contentKey
            = conGridFocused ? data->conTable()->value(QStringLiteral("Key")) : conQuery->value(QStringLiteral("Key"));
        const QString contentPath = PictureFiles::contentPicturePath(m_model->dataFolder(), contentKey.toLongLong());
        m_dvdImage->setVisible(true);
        m_imageGroupBox->setTitle(QStringLiteral("Изображение"));
        m_dvdImage->setToolTip(QStringLiteral("Картинка для содержимого"));
        QString picture;
        if ((!m_diskPage || conGridFocused) && QFileInfo::exists(contentPath)) {
            picture = contentPath;
        } else {
            const qint64 diskKey = diskQuery->value(QStringLiteral("Key")).toLongLong();
            const QString diskPath = PictureFiles::diskPicturePath(m_model->dataFolder(), diskKey);
            if (QFileInfo::exists(diskPath)) {
                picture = diskPath;
                m_imageGroupBox->setTitle(QStringLiteral("Изображение для диска"));
                m_dvdImage->setToolTip(QStringLiteral("Картинка для диска"));
            } else if (m_diskPage && !conGridFocused) {
                picture = m_model->firstContentPicture(diskKey);
            }
        }
        m_picturePath = picture;
        m_dvdImage->setVisible(!picture.isEmpty());
        if (!picture.isEmpty())
            showPicture(picture);
        inOut->setEnabled(true);
        const bool lent = !diskQuery->value(QStringLiteral("Home")).toBool();
        inOut->setText(lent ? QStringLiteral("Вернуть") : QStringLiteral("Отдать"));
        inOut->setToolTip(inOut->text());
        inOut->setIcon(m_window->style()->standardIcon(lent ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    }
    m_imageGroupBox->setVisible(!m_dvdImage->isHidden());
    m_noImageLabel->setVisible(active && m_dvdImage->isHidden());
    // A picture file that cannot be read keeps its box, saying so, but there is nothing to save.
    m_actions->get("SaveImageButton")->setEnabled(!m_dvdImage->isHidden() && !m_dvdImage->pixmap().isNull());
}

void InfoPanel::showPicture(const QString& path)
{
    QString error;
    const QImage image = PictureFiles::readPicture(path, m_dvdImage->size().expandedTo(QSize(120, 120)), &error);
    if (image.isNull()) {
        m_picturePath.clear();
        m_dvdImage->setPixmap(QPixmap());
        m_dvdImage->setText(QStringLiteral("Не удалось открыть изображение"));
        m_dvdImage->setToolTip(QDir::toNativeSeparators(path) + QLatin1Char('\n') + error);
        return;
    }
    m_dvdImage->setPixmap(QPixmap::fromImage(image));
}

bool InfoPanel::isMainActive() const
{
    // Another window of the program (the disk editor) moves the contents on its own account; with
    // no active window at all the panel still follows.
    const QWidget* active = QApplication::activeWindow();
    return active == nullptr || active == m_window;
}

void InfoPanel::conTableAfterScroll()
{
    if (m_model->data()->movieTable()->isOpen() && isMainActive())
        updateMovieTab();
    if (isMainActive() && m_model->data()->diskQuery()->isOpen())
        refreshInfoPanel();
}

void InfoPanel::diskQueryAfterScroll()
{
    refreshInfoPanel();
    updateContentTitle(true);
}

bool InfoPanel::isMoviePageOffered() const
{
    return m_infoControl->isTabVisible(m_infoControl->indexOf(m_movieTabSheet));
}

void InfoPanel::updateMovieTab()
{
    const int movieIndex = m_infoControl->indexOf(m_movieTabSheet);
    m_infoControl->setCurrentIndex(0);
    m_infoControl->setTabVisible(movieIndex, false);
    m_actions->get("LoadPosterButton")->setEnabled(false);
    m_actions->get("MovieInfoButton")->setVisible(false);
    m_actions->get("MovieEditButton")->setEnabled(false);
    if (!m_model->data()->isMovieDisk())
        return;
    m_actions->get("LoadPosterButton")->setEnabled(m_posterAvailable);
    m_actions->get("MovieEditButton")->setEnabled(!m_model->data()->conTable()->isEmpty());
    if (m_model->data()->movieTable()->rowCount() == 1) {
        m_infoControl->setTabVisible(movieIndex, true);
        m_infoControl->setCurrentIndex(movieIndex);
        m_actions->get("MovieInfoButton")->setVisible(true);
        m_moviePage->showMovieInfo();
    }
}

void InfoPanel::movieChanged()
{
    if (m_model->isDiskEditorActive() || !m_model->data()->movieTable()->isOpen())
        return;
    const Dataset::State state = m_model->data()->movieTable()->state();
    if (state == Dataset::State::Edit || state == Dataset::State::Insert) {
        m_infoControl->setCurrentIndex(0);
        m_infoControl->setTabVisible(m_infoControl->indexOf(m_movieTabSheet), false);
        return;
    }
    updateMovieTab();
}

bool InfoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_movieScroll->viewport() && event->type() == QEvent::Resize) {
        // BottomPanelResize: the description takes the height the fixed rows leave.
        if (m_infoControl->currentWidget() == m_movieTabSheet)
            m_moviePage->bottomPanelResize(m_movieScroll->viewport()->height());
    }
    if (watched == m_dvdImage && event->type() == QEvent::Resize)
        m_rescaleTimer->start();
    if (watched == m_conGrid) {
        if (event->type() == QEvent::FocusIn)
            conGridEnter();
        else if (event->type() == QEvent::FocusOut) {
            // The grid's own pop-up menu and a switch to another program take the focus only for a
            // while: the item stays the picture target (its menu acts on it).
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                conGridExit();
        }
    } else if (watched == m_comRichEdit->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (m_actions->get("EditButton")->isEnabled())
            m_actions->get("EditButton")->trigger();
    }
    return QObject::eventFilter(watched, event);
}

void InfoPanel::conGridEnter()
{
    m_contentPictureTarget = true;
    refreshInfoPanel();
    setCommentHint(true);
    refreshComment();
}

void InfoPanel::conGridExit()
{
    m_contentPictureTarget = false;
    refreshInfoPanel();
    setCommentHint(false);
    refreshComment();
}

Dataset* InfoPanel::commentDataset() const
{
    BaseDataModule* data = m_model->data();
    if (!m_diskPage)
        return data->conQuery();
    return m_contentPictureTarget ? data->conTable() : data->diskQuery();
}

void InfoPanel::refreshComment()
{
    Dataset* source = commentDataset();
    const QString rtf
        = (source->isOpen() && !source->isEmpty()) ? source->value(QStringLiteral("Comment")).toString() : QString();
    // Moving between rows with the same comment (most have none) costs nothing.
    if (m_commentShown && rtf == m_shownComment)
        return;
    m_shownComment = rtf;
    m_commentShown = true;
    RtfReader reader;
    if (rtf.size() <= LargeCommentChars) {
        reader.read(rtf, m_comRichEdit->document());
        return;
    }
    // Reading and laying out megabytes of rich text takes seconds on every move onto the record; the
    // viewer shows the beginning, cut at a paragraph's end, and says where the whole comment is.
    int cut = rtf.lastIndexOf(QLatin1String("\\par"), PreviewChars);
    if (cut < PreviewChars / 2)
        cut = PreviewChars;
    reader.read(rtf.left(cut) + QLatin1Char('}'), m_comRichEdit->document());
    QTextCursor end(m_comRichEdit->document());
    end.movePosition(QTextCursor::End);
    QTextCharFormat note;
    note.setFontItalic(true);
    note.setForeground(m_comRichEdit->palette().color(QPalette::PlaceholderText));
    end.insertBlock();
    end.insertText(QStringLiteral("… Комментарий длинный (%1 КБ): здесь показано его начало. Полностью он открывается "
                                  "в окне редактирования (двойной щелчок по комментарию).")
                       .arg(rtf.size() / 1024),
                   note);
}
