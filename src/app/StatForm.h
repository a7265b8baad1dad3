#pragma once
// "Статистика": nine charts of the catalogue, one per tab. The figures are core's (Statistics); this
// window only maps them onto Qt Charts: pies for the first five tabs, bars and an area for the rest,
// paging of the long ones, the two title lines, and saving the chart as a picture. The figures are
// computed again at every showing.

#include "Statistics.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class CatalogueModel;
class QAction;
class QCheckBox;
class QChartView;
class QMenu;
class QTabBar;
class QToolButton;

class StatForm : public QDialog
{
    Q_OBJECT
public:
    StatForm(CatalogueModel* model, QWidget* parent);

    /// The chart's two title lines as shown (the first one with its page part).
    QStringList titleLines() const { return m_title; }
    int currentPage() const { return m_page; }
    int pageCount() const;
    /// The points of a tab's series, as last computed.
    const Statistics::Series& series(int tab) const { return m_series[tab]; }
    /// N1Click: writes the chart to a picture file chosen by the exact lower-case extension.
    void saveChart(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void statTabControlChange(int tab);
    void pagesCheckBoxClick();
    void pagesLeftClick();
    void pagesRightClick();
    void n1Click();

private:
    void fillSeries();
    void updatePageCaption();
    void showChart();
    int pageSize() const;

    CatalogueModel* m_model;
    QTabBar* m_statTabControl;
    QChartView* m_statChart;
    QCheckBox* m_pagesCheckBox;
    QWidget* m_pagesSpinButtons;
    QToolButton* m_pagesLeft;
    QToolButton* m_pagesRight;
    QMenu* m_exportGraphPopupMenu;
    QVector<Statistics::Series> m_series;
    QStringList m_title;
    int m_page = 1;
    qint64 m_diskCount = 0;
    qint64 m_movieRecords = 0;
};
