#pragma once
// A two-pane splitter whose bar carries a hot spot: a click folds the second pane away, so the first
// takes the whole width, and a second click brings it back at the share it had.

#include <QSplitter>

class QToolButton;

class HotSpotSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit HotSpotSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isSecondCollapsed() const;
    /// Folds the second pane away, or brings it back at its former share.
    void toggleSecond();
    /// Brings the hot spot's arrow up to date after the sizes were set from outside.
    void refreshHotSpot();

protected:
    QSplitterHandle* createHandle() override;

private:
    QList<int> m_expandedSizes;
};
