#include "DlPosterForm.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "FileDownload.h"
#include "GatewayClient.h"
#include "GatewayMessages.h"
#include "MessageService.h"
#include "PictureFiles.h"
#include "PosterPreviews.h"
#include "ProgressDlForm.h"
#include "RemoteFileSize.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {
const QString NumPostersText = QStringLiteral("Найдено постеров: ");
constexpr int CellWidth = 140;
constexpr int CellHeight = 200;
constexpr int NumberRole = Qt::UserRole + 1;
} // namespace

DlPosterForm::DlPosterForm(CatalogueModel* model, GatewayClient* gateway, ProgressDlForm* progress, QWidget* mainWindow)
    : QDialog(nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_model(model)
    , m_gateway(gateway)
    , m_progress(progress)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("DlPosterForm"));
    setWindowTitle(QStringLiteral("Загрузить постер"));
    setWindowModality(Qt::ApplicationModal);
    buildControls();
    setFixedSize(FormWidth, CompactHeight);
}

DlPosterForm::~DlPosterForm()
{
    if (m_running)
        m_running->abort();
    clearDownloadFolder(downloadFolder());
}

void DlPosterForm::buildControls()
{
    m_titleLabel = new QLabel(QStringLiteral("Название фильма:"), this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->move(10, 17);
    m_titleLabel->adjustSize();

    m_titleBox = new QComboBox(this);
    m_titleBox->setObjectName(QStringLiteral("TitleComboBox"));
    m_titleBox->setEditable(true);
    m_titleBox->setInsertPolicy(QComboBox::NoInsert);
    // The box starts after the caption, which is wider in some fonts than the place left for it.
    const int boxLeft = qMax(112, m_titleLabel->geometry().right() + 6);
    m_titleBox->setGeometry(boxLeft, 14, 369 - boxLeft, 21);
    m_titleBox->lineEdit()->installEventFilter(this);

    m_searchButton = new QPushButton(QStringLiteral("Искать"), this);
    m_searchButton->setObjectName(QStringLiteral("LoadPosterButton"));
    m_searchButton->setGeometry(376, 12, 78, 25);
    m_searchButton->setDefault(true);
    connect(m_searchButton, &QPushButton::clicked, this, &DlPosterForm::loadPosterButtonClick);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("DlPosterProgressBar"));
    m_bar->setGeometry(9, 12, 445, 25);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #7a8599; border-radius: 3px; background: #f4f6fa; text-align: center; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f6fc0, stop:1 #6fb4f0); "
        "}"));
    m_bar->hide();

    m_numPostersLabel = new QLabel(this);
    m_numPostersLabel->setObjectName(QStringLiteral("NumPostersLabel"));
    m_numPostersLabel->setGeometry(10, 52, 444, 20);

    m_viewer = new QListWidget(this);
    m_viewer->setObjectName(QStringLiteral("PostersViewer"));
    m_viewer->setGeometry(10, 77, 444, 247);
    m_viewer->setViewMode(QListView::IconMode);
    m_viewer->setFlow(QListView::LeftToRight);
    m_viewer->setWrapping(false);
    m_viewer->setMovement(QListView::Static);
    m_viewer->setResizeMode(QListView::Adjust);
    m_viewer->setSpacing(0);
    m_viewer->setGridSize(QSize(CellWidth, CellHeight + 20));
    m_viewer->setIconSize(QSize(CellWidth - 8, CellHeight - 10));
    m_viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_viewer->setSelectionMode(QAbstractItemView::SingleSelection);
    m_viewer->setMouseTracking(true);
    m_viewer->setWordWrap(true);
    m_viewer->setStyleSheet(QStringLiteral("QListWidget#PostersViewer::item:hover { background: #dbe8fa; }"));
    m_viewer->setToolTip(QStringLiteral("Двойной клик для загрузки постера"));
    connect(m_viewer, &QListWidget::itemDoubleClicked, this, &DlPosterForm::postersViewerDblClick);
}

QString DlPosterForm::downloadFolder() const
{
    return m_model->dataFolder() + QStringLiteral("/temp/");
}

bool DlPosterForm::eventFilter(QObject* watched, QEvent* event)
{
    // TitleComboBoxKeyPress: Enter searches, also while the drop-down box has the focus.
    if (watched == m_titleBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_searchButton->isVisible())
                m_searchButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DlPosterForm::showPosters()
{
    m_closing = false;
    formShow();
    centreOnMainWindow(height());
    show();
    raise();
    activateWindow();
}

void DlPosterForm::formShow()
{
    BaseDataModule* data = m_model->data();
    Dataset* con = data->conTable();
    QString title;
    if (con->isOpen() && !con->isEmpty() && !con->value(QStringLiteral("Content")).isNull())
        title = con->value(QStringLiteral("Content")).toString();
    makePlainBox();
    m_titleBox->setEditText(title);
}

void DlPosterForm::makePlainBox()
{
    m_titleBox->clear();
    m_filmIds.clear();
}

void DlPosterForm::placeAt(int height, int topFromCentre)
{
    setFixedSize(FormWidth, height);
    const QWidget* over = m_mainWindow ? m_mainWindow->window() : nullptr;
    if (over && over->isVisible())
        move(x(), over->frameGeometry().center().y() - topFromCentre);
}

void DlPosterForm::centreOnMainWindow(int height)
{
    setFixedSize(FormWidth, height);
    const QWidget* over = m_mainWindow ? m_mainWindow->window() : nullptr;
    if (!over || !over->isVisible())
        return;
    const QRect main = over->frameGeometry();
    move(main.left() + main.width() / 2 - frameGeometry().width() / 2,
         main.top() + main.height() / 2 - frameGeometry().height() / 2);
}

void DlPosterForm::loadPosterButtonClick()
{
    if (m_titleBox->currentText().trimmed().isEmpty()) {
        MessageService::information(this, QStringLiteral("Задайте строку поиска!"));
        return;
    }
    const QString folder = downloadFolder();
    clearDownloadFolder(folder);
    placeAt(CompactHeight, 37);
    const int n = searchPosters(m_titleBox->currentText(), folder);
    if (n == -3 || m_closing) {
        clearDownloadFolder(folder);
        return;
    }
    if (n == -2)
        return;
    if (n < 0) {
        // Whatever a failed search left behind is no one's preview.
        clearDownloadFolder(folder);
        GatewayMessages::showConnectionFailed(this);
        return;
    }
    if (n == 0) {
        clearDownloadFolder(folder);
        MessageService::information(this, QStringLiteral("Постеров по вашему запросу не найдено!"));
        return;
    }
    loadPreviews(folder);
    placeAt(TallHeight, 180);
    m_numPostersLabel->setText(NumPostersText + QString::number(n));
}

bool DlPosterForm::wait(NetworkTransfer* transfer)
{
    m_running = transfer;
    QEventLoop loop;
    connect(transfer, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (auto* call = qobject_cast<GatewayCall*>(transfer))
        connect(call, &GatewayCall::finished, &loop, &QEventLoop::quit);
    else if (auto* download = qobject_cast<FileDownload*>(transfer))
        connect(download, &FileDownload::finished, &loop, &QEventLoop::quit);
    else if (auto* size = qobject_cast<RemoteFileSize*>(transfer))
        connect(size, &RemoteFileSize::finished, &loop, &QEventLoop::quit);
    loop.exec();
    m_running = nullptr;
    return !m_closing;
}

int DlPosterForm::searchPosters(const QString& title, const QString& folder)
{
    m_bar->setValue(0);
    m_bar->show();
    m_titleBox->hide();
    m_searchButton->hide();
    QApplication::processEvents();

    int result = 0;
    QString film;
    const int chosen = m_titleBox->currentIndex();
    const bool entrySelected
        = m_titleBox->count() > 0 && chosen >= 0 && m_titleBox->itemText(chosen) == m_titleBox->currentText();
    bool stop = false;
    if (entrySelected) {
        film = m_filmIds.value(chosen);
    } else {
        GatewayCall* call = m_gateway->search(title, this);
        if (!wait(call)) {
            result = -3;
            stop = true;
        } else {
            const Internet::GatewayReply reply = call->result();
            m_bar->setValue(m_bar->value() + 5);
            if (reply.status == Internet::GatewayReply::Status::Success) {
                if (!reply.list.isEmpty()) {
                    makePlainBox();
                    for (const QJsonValue& value : reply.list) {
                        const QJsonObject item = value.toObject();
                        QString entry = Internet::textOf(item.value(QLatin1String("title")));
                        const QString original = Internet::textOf(item.value(QLatin1String("origTitle")));
                        if (!original.isEmpty())
                            entry += QLatin1Char('/') + original;
                        const qint64 year = Internet::integerOf(item.value(QLatin1String("year")));
                        if (year != 0)
                            entry += QStringLiteral(" (") + QString::number(year) + QLatin1Char(')');
                        m_titleBox->addItem(entry);
                        m_filmIds << Internet::textOf(item.value(QLatin1String("id")));
                    }
                    film = m_filmIds.first();
                    m_titleBox->setCurrentIndex(0);
                }
            } else if (reply.status == Internet::GatewayReply::Status::GatewayError) {
                GatewayMessages::showGatewayError(this, reply.errorNumber);
                result = -2;
                stop = true;
            } else {
                result = -1;
                stop = true;
            }
            call->deleteLater();
        }
    }

    if (!stop && !film.isEmpty()) {
        GatewayCall* call = m_gateway->getPosters(film, this);
        if (!wait(call)) {
            result = -3;
        } else {
            const Internet::GatewayReply reply = call->result();
            m_bar->setValue(m_bar->value() + 5);
            if (reply.status == Internet::GatewayReply::Status::Success) {
                const int m = reply.list.size();
                m_posterAddresses.clear();
                if (!QDir().mkpath(folder)) {
                    result = -1;
                } else {
                    const QList<int> steps = PosterPreviews::progressSteps(m_bar->value(), m);
                    for (int i = 0; i < m && result >= 0; ++i) {
                        const QJsonObject item = reply.list.at(i).toObject();
                        m_posterAddresses << Internet::textOf(item.value(QLatin1String("url")));
                        // An address that cannot be opened leaves no file; a file that cannot be
                        // written means the folder is unusable.
                        auto* download = new FileDownload(
                            m_gateway->network(), QUrl(Internet::textOf(item.value(QLatin1String("previewURL")))),
                            folder + PosterPreviews::previewFileName(i + 1, item), -1, m_gateway->limits(), this);
                        if (!wait(download)) {
                            result = -3;
                        } else if (download->result().status == FileDownload::Result::Status::WriteFailed) {
                            result = -1;
                        }
                        download->deleteLater();
                        if (result >= 0) {
                            m_bar->setValue(steps.at(i));
                            QApplication::processEvents();
                        }
                    }
                    if (result >= 0) {
                        m_bar->setValue(100);
                        result = m;
                    }
                }
            } else if (reply.status == Internet::GatewayReply::Status::GatewayError) {
                GatewayMessages::showGatewayError(this, reply.errorNumber);
                result = -2;
            } else {
                result = -1;
            }
            call->deleteLater();
        }
    }

    m_bar->hide();
    m_bar->setValue(0);
    m_titleBox->show();
    m_searchButton->show();
    return result;
}

void DlPosterForm::loadPreviews(const QString& folder)
{
    m_viewer->clear();
    QStringList files = QDir(folder).entryList({ QStringLiteral("*.jpg") }, QDir::Files);
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return PosterPreviews::comparePreviews(a, b) < 0; });
    for (const QString& name : files) {
        const QImage image = PictureFiles::readPicture(folder + name, m_viewer->iconSize());
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), PosterPreviews::previewCaption(name));
        item->setData(NumberRole, PosterPreviews::previewNumber(name));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setSizeHint(QSize(CellWidth, CellHeight + 20));
        m_viewer->addItem(item);
    }
}

void DlPosterForm::clearDownloadFolder(const QString& folder)
{
    m_numPostersLabel->setText(QString());
    m_viewer->clear();
    m_viewer->horizontalScrollBar()->setValue(0);
    QDir dir(folder);
    if (dir.exists())
        dir.removeRecursively();
}

void DlPosterForm::postersViewerDblClick()
{
    QListWidgetItem* chosen = m_viewer->currentItem();
    if (!chosen || !chosen->isSelected())
        return;
    const int number = chosen->data(NumberRole).toInt();
    makePlainBox();
    const Target target = m_targetFinder ? m_targetFinder() : Target();
    const QString address = m_posterAddresses.value(number - 1);
    if (target.picture.path.isEmpty() || address.isEmpty())
        MessageService::error(this, QStringLiteral("Не удалось загрузить постер!"));
    else
        storePoster(target, address);
    m_model->notifyPicturesChanged();
    close();
}

void DlPosterForm::storePoster(const Target& target, const QString& address)
{
    const QUrl url(address);
    auto* sizeCall = new RemoteFileSize(m_gateway->network(), url, m_gateway->limits(), this);
    if (!wait(sizeCall)) {
        sizeCall->deleteLater();
        return;
    }
    const qint64 size = sizeCall->size();
    sizeCall->deleteLater();

    // The poster arrives beside the picture file and replaces it only once it reads as a picture:
    // a server's error page must not take the place of the old picture.
    const QString path = target.picture.path;
    const QString incoming = path + QStringLiteral(".download");
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto* download = new FileDownload(m_gateway->network(), url, incoming, size, m_gateway->limits(), this);
    m_progress->start(false, true);
    m_progress->follow(download);
    const bool open = wait(download);
    const FileDownload::Result result = download->result();
    download->deleteLater();
    m_progress->finish();
    if (!open || result.status == FileDownload::Result::Status::Cancelled) {
        QFile::remove(incoming);
        return;
    }
    if (!result.ok()) {
        QFile::remove(incoming);
        MessageService::error(this, QStringLiteral("Не удалось загрузить постер!"),
                              MessageService::reasonLine(result.error));
        return;
    }
    QString error;
    QFile file(incoming);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    QFile::remove(incoming);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool picture = !PictureFiles::readPicture(&buffer, QSize(64, 64), &error).isNull();
    if (!picture || !PictureFiles::storePicture(bytes, path, &error) || !writeImgUrl(target, address, &error))
        MessageService::error(this, QStringLiteral("Не удалось открыть файл!"), MessageService::reasonLine(error));
}

bool DlPosterForm::writeImgUrl(const Target& target, const QString& address, QString* error)
{
    BaseDataModule* data = m_model->data();
    Dataset* records = target.picture.content ? data->conTable() : data->diskTable();
    const QVariant key = target.picture.key;
    if (!records->isOpen() || records->isEmpty()
        || (records->value(QStringLiteral("Key")) != key && !records->locate(QStringLiteral("Key"), key))) {
        *error = QStringLiteral("запись не найдена");
        return false;
    }
    const bool editing = records->state() == Dataset::State::Edit || records->state() == Dataset::State::Insert;
    if (!editing && !records->edit(error))
        return false;
    records->setValue(QStringLiteral("ImgURL"), address);
    if (!records->post(error)) {
        // Changes the disk editor made to the record stay for the editor to save or drop.
        if (!editing)
            records->cancel();
        return false;
    }
    return true;
}

void DlPosterForm::done(int result)
{
    formClose();
    QDialog::done(result);
}

void DlPosterForm::formClose()
{
    m_closing = true;
    if (m_running)
        m_running->abort();
    clearDownloadFolder(downloadFolder());
    centreOnMainWindow(CompactHeight);
    makePlainBox();
}
