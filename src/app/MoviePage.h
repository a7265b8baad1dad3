#pragma once
// The movie page of the information panel: the film's titles, a box of film information, a box of
// technical data with up to five audio streams, the cast and the description, all read from the
// current row of the movie table. Which labels show, and where, follows the values (premieres,
// bit rates, signature and bonus, tagline, duration).

#include <QWidget>

class Dataset;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

class MoviePage : public QWidget
{
    Q_OBJECT
public:
    explicit MoviePage(Dataset* movieTable, QWidget* parent = nullptr);

    /// ShowMovieInfo: fills the labels from the current movie row and applies the visibility rules.
    void showMovieInfo();
    /// BottomPanelResize: the description row takes what the three fixed rows leave, at least 80.
    void bottomPanelResize(int availableHeight);
    /// MainSplitterChange: both columns back to equal shares.
    void resetColumns();
    /// The movie card button is offered only while the movie card command is.
    void setMovieCardEnabled(bool enabled);

signals:
    void movieCardRequested();
    void editRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* valueLabel(const QString& name, bool wrap = false);
    QLabel* captionLabel(const QString& text, const QString& name = QString());
    QString text(const QString& field) const;
    bool isAbsent(const QString& field) const;
    bool isZeroOrNull(const QString& field) const;

    Dataset* m_movie;
    QGridLayout* m_grid = nullptr;
    QWidget* m_audioPanel = nullptr;
    QGroupBox* m_descriptionBox = nullptr;
    QPlainTextEdit* m_starring = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QToolButton* m_cardButton = nullptr;
};
