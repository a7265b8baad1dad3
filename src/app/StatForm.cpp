#include "StatForm.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Clock.h"
#include "MessageService.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QSaveFile>
#include <QScreen>
#include <QSvgGenerator>
#include <QTabBar>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

constexpr int TabCount = 9;
const char* const Captions[TabCount] = { "Наличие",    "Категории", "Кино",       "Носители",      "Качество",
                                         "Добавление", "Динамика",  "Одолженные", "Сроки возврата" };
// Points per page of each tab; 0: the tab never pages.
const int PageSizes[TabCount] = { 0, 0, 0, 0, 0, 25, 75, 15, 15 };

bool isPie(int tab)
{
    return tab < 5;
}

} // namespace

StatForm::StatForm(CatalogueModel* model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
    , m_model(model)
    , m_series(TabCount)
{
    setObjectName(QStringLiteral("StatForm"));
    setWindowTitle(QStringLiteral("Статистика"));
    setMinimumSize(640, 480);
    resize(960, 640);

    m_statTabControl = new QTabBar(this);
    m_statTabControl->setObjectName(QStringLiteral("StatTabControl"));
    m_statTabControl->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    for (const char* caption : Captions)
        m_statTabControl->addTab(QString::fromUtf8(caption));

    m_statChart = new QChartView(this);
    m_statChart->setObjectName(QStringLiteral("StatChart"));
    m_statChart->setRenderHint(QPainter::Antialiasing);
    m_statChart->setContextMenuPolicy(Qt::CustomContextMenu);

    m_pagesCheckBox = new QCheckBox(QStringLiteral("Страницы"), m_statChart);
    m_pagesCheckBox->setObjectName(QStringLiteral("PagesCheckBox"));
    m_pagesCheckBox->move(8, 8);
    m_pagesCheckBox->hide();
    m_pagesSpinButtons = new QWidget(m_statChart);
    m_pagesSpinButtons->setObjectName(QStringLiteral("PagesSpinButtons"));
    auto* spin = new QHBoxLayout(m_pagesSpinButtons);
    spin->setContentsMargins(0, 0, 0, 0);
    m_pagesLeft = new QToolButton(m_pagesSpinButtons);
    m_pagesLeft->setObjectName(QStringLiteral("PagesLeftButton"));
    m_pagesLeft->setArrowType(Qt::LeftArrow);
    m_pagesLeft->setToolTip(QStringLiteral("Предыдущая страница"));
    m_pagesRight = new QToolButton(m_pagesSpinButtons);
    m_pagesRight->setObjectName(QStringLiteral("PagesRightButton"));
    m_pagesRight->setArrowType(Qt::RightArrow);
    m_pagesRight->setToolTip(QStringLiteral("Следующая страница"));
    spin->addWidget(m_pagesLeft);
    spin->addWidget(m_pagesRight);
    m_pagesSpinButtons->adjustSize();
    m_pagesSpinButtons->hide();

    m_exportGraphPopupMenu = new QMenu(this);
    m_exportGraphPopupMenu->setObjectName(QStringLiteral("ExportGraphPopupMenu"));
    QAction* save = m_exportGraphPopupMenu->addAction(QStringLiteral("Сохранить в графический файл..."));
    save->setObjectName(QStringLiteral("N1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_statTabControl);
    layout->addWidget(m_statChart, 1);

    connect(m_statTabControl, &QTabBar::currentChanged, this, &StatForm::statTabControlChange);
    connect(m_pagesCheckBox, &QCheckBox::clicked, this, &StatForm::pagesCheckBoxClick);
    connect(m_pagesLeft, &QToolButton::clicked, this, &StatForm::pagesLeftClick);
    connect(m_pagesRight, &QToolButton::clicked, this, &StatForm::pagesRightClick);
    connect(save, &QAction::triggered, this, &StatForm::n1Click);
    connect(m_statChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_exportGraphPopupMenu->popup(m_statChart->mapToGlobal(pos)); });
}

void StatForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    fillSeries();
    statTabControlChange(m_statTabControl->currentIndex());
    m_pagesSpinButtons->move(m_statChart->width() - m_pagesSpinButtons->width() - 8, 8);
}

void StatForm::fillSeries()
{
    BaseDataModule& data = *m_model->data();
    m_diskCount = Statistics::diskCount(data);
    m_movieRecords = Statistics::movieRecords(data);
    m_series[0] = Statistics::stock(data);
    m_series[1] = Statistics::categories(data);
    m_series[2] = Statistics::films(data);
    m_series[3] = Statistics::mediaTypes(data);
    m_series[4] = Statistics::quality(data);
    m_series[5] = Statistics::monthTotals(data);
    m_series[6] = Statistics::runningTotals(data);
    m_series[7] = Statistics::lendingsPerBorrower(data);
    m_series[8] = Statistics::daysOut(data, Clock::instance().today());
}

int StatForm::pageSize() const
{
    const int tab = m_statTabControl->currentIndex();
    if (tab < 0)
        return 0;
    return (m_pagesCheckBox->isHidden() || m_pagesCheckBox->isChecked()) ? PageSizes[tab] : 0;
}

int StatForm::pageCount() const
{
    const int size = pageSize();
    const int points = m_series[qMax(0, m_statTabControl->currentIndex())].size();
    return size > 0 ? qMax(1, (points + size - 1) / size) : 1;
}

void StatForm::statTabControlChange(int tab)
{
    if (tab < 0)
        return;
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    static const char* const firstLines[TabCount] = { "",
                                                      "Распределение дисков по категориям",
                                                      "Принадлежность дисков к категориям с пометкой \"Кино\"",
                                                      "Распределение дисков по носителям",
                                                      "Распределение дисков с пометкой \"Кино\" по качеству",
                                                      "Количество добавленных дисков по месяцам",
                                                      "Динамика заполнения базы дисками",
                                                      "Количество одолженных дисков за всё время по должникам",
                                                      "Сроки возврата дисков" };
    QString first = QString::fromUtf8(firstLines[tab]);
    if (tab == 0)
        first
            = QStringLiteral("Наличие дисков на ") + russian.toString(Clock::instance().today(), QLocale::ShortFormat);
    QString second = QStringLiteral("Всего дисков в коллекции: ") + QString::number(m_diskCount);
    if (tab == 4)
        second = QStringLiteral("Всего фильмов, для которых есть подробная информация: ")
            + QString::number(m_movieRecords);
    else if (tab == 7)
        second = QStringLiteral("В том числе и диски, которые ещё не возвращены");
    else if (tab == 8)
        second = QStringLiteral("Для ещё не возвращённых дисков датой возврата считается сегодня");
    m_title = { first, second };
    m_pagesCheckBox->setVisible(tab == 5 || tab == 6);
    m_page = 1;
    updatePageCaption();
}

void StatForm::updatePageCaption()
{
    const int paren = m_title[0].indexOf(QStringLiteral(" ("));
    if (paren >= 0)
        m_title[0].truncate(paren);
    const int pages = pageCount();
    m_page = qBound(1, m_page, pages);
    if (pages < 2) {
        m_pagesSpinButtons->hide();
    } else {
        m_pagesSpinButtons->show();
        m_title[0] += QStringLiteral(" (страница %1 из %2)").arg(m_page).arg(pages);
        m_pagesLeft->setEnabled(m_page > 1);
        m_pagesRight->setEnabled(m_page < pages);
    }
    showChart();
}

void StatForm::pagesCheckBoxClick()
{
    m_page = 1;
    updatePageCaption();
}

void StatForm::pagesLeftClick()
{
    if (m_page > 1) {
        --m_page;
        updatePageCaption();
    }
}

void StatForm::pagesRightClick()
{
    if (m_page < pageCount()) {
        ++m_page;
        updatePageCaption();
    }
}

void StatForm::showChart()
{
    const int tab = m_statTabControl->currentIndex();
    const Statistics::Series& all = m_series[tab];
    const int size = pageSize();
    const int from = size > 0 ? (m_page - 1) * size : 0;
    const Statistics::Series points = size > 0 ? all.mid(from, size) : all;

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(m_title.join(QStringLiteral("<br>")));
    // Qt Charts draws no 3D pies; a shadowed plot area is the nearest it offers.
    chart->setDropShadowEnabled(isPie(tab));
    QLinearGradient blue(0, 0, 0, 1);
    blue.setCoordinateMode(QGradient::ObjectBoundingMode);
    blue.setColorAt(0, QColor(120, 160, 255));
    blue.setColorAt(1, QColor(0, 40, 200));
    if (isPie(tab)) {
        auto* pie = new QPieSeries;
        double total = 0;
        for (const Statistics::Point& p : points)
            total += p.value;
        for (const Statistics::Point& p : points) {
            const double percent = total > 0 ? p.value * 100 / total : 0;
            QPieSlice* slice
                = pie->append(p.label + QStringLiteral(" %1%").arg(QString::number(percent, 'f', 0)), p.value);
            slice->setLabelVisible(true);
            if (p.color.isValid())
                slice->setBrush(p.color);
        }
        chart->addSeries(pie);
    } else {
        auto* values = new QValueAxis;
        values->setLabelFormat(QStringLiteral("%.0f"));
        values->setTitleText(tab == 8 ? QStringLiteral("Дни") : QStringLiteral("Диски"));
        double top = 1;
        for (const Statistics::Point& p : points)
            top = qMax(top, p.value);
        values->setRange(0, top);
        values->applyNiceNumbers();
        if (tab == 6) {
            auto* line = new QLineSeries;
            for (const Statistics::Point& p : points)
                line->append(double(p.x.startOfDay().toMSecsSinceEpoch()), p.value);
            auto* area = new QAreaSeries(line);
            area->setBrush(blue);
            area->setPen(QPen(QColor(0, 40, 200)));
            chart->addSeries(area);
            auto* dates = new QDateTimeAxis;
            dates->setFormat(QStringLiteral("dd.MM.yyyy"));
            dates->setLabelsAngle(-90);
            if (!points.isEmpty())
                dates->setRange(points.first().x.startOfDay(), points.last().x.startOfDay());
            chart->addAxis(dates, Qt::AlignBottom);
            chart->addAxis(values, Qt::AlignLeft);
            area->attachAxis(dates);
            area->attachAxis(values);
        } else {
            auto* set = new QBarSet(QString());
            set->setBrush(blue);
            QStringList labels;
            for (const Statistics::Point& p : points) {
                *set << p.value;
                labels << QString(p.label).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            }
            auto* bars = new QBarSeries;
            bars->append(set);
            chart->addSeries(bars);
            auto* categories = new QBarCategoryAxis;
            categories->append(labels);
            categories->setLabelsAngle(-90);
            chart->addAxis(categories, Qt::AlignBottom);
            chart->addAxis(values, Qt::AlignLeft);
            bars->attachAxis(categories);
            bars->attachAxis(values);
        }
    }
    QChart* old = m_statChart->chart();
    m_statChart->setChart(chart);
    delete old;
}

void StatForm::n1Click()
{
    const QString fileName = MessageService::instance()->getSaveFileName(
        this, QStringLiteral("Экспорт в графический файл"), QString(),
        QStringLiteral("Scalable Vector Graphics (*.svg);;Portable Network Graphics (*.png);;Bitmaps (*.bmp)"));
    if (!fileName.isEmpty())
        saveChart(fileName);
}

void StatForm::saveChart(const QString& fileName)
{
    // The extension decides the kind, compared exactly: any other one writes nothing.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
        return;
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(m_statChart->size());
        svg.setViewBox(m_statChart->rect());
        svg.setTitle(m_title.value(0));
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            m_statChart->render(&painter);
            painter.end();
        }
    } else if (ok) {
        ok = m_statChart->grab().save(&file, suffix == QLatin1String("png") ? "PNG" : "BMP");
    }
    // Written through a temporary file: a failed write leaves no half picture.
    if (!ok || !file.commit())
        MessageService::error(this, QStringLiteral("Не удалось сохранить файл!"), file.errorString());
}
