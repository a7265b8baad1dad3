#pragma once
// The movie card: a borderless, see-through card with a drop shadow floating over the desktop, with
// the poster and its reflection, the titles, ratings, Oscar statuettes and credits. It is built once
// from the movie record current when it opens and never follows later changes; it is dragged by any
// point, scrolls its description with the wheel and closes with its own button. The rules of its
// layout are core's (MovieCard); the pictures it is drawn with are the program's own.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class CatalogueModel;
class QLabel;
class QPlainTextEdit;

class MovieForm : public QWidget
{
    Q_OBJECT
public:
    /// The card of the movie record now current; contentsPage says which list the content item
    /// comes from (the contents page's, or the current disk's).
    MovieForm(CatalogueModel* model, bool contentsPage, const QPoint& position, QWidget* owner = nullptr);

    /// The built-in pictures, drawn at their sizes: "form" 939x587, "noimage" 150x220, "oscar" 47x122.
    static QImage builtInPicture(const QString& name);

    QRect posterRect() const { return QRect(m_posterPosition, m_poster.size()); }
    QRect reflectionRect() const;
    QRect oscarStripRect() const;
    QString posterFile() const { return m_posterFile; }

signals:
    /// The card was closed at this position (where the next one opens).
    void closedAt(const QPoint& position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadCardPoster(bool contentsPage);
    void preparePoster(const QImage& source);
    void fillCardLabels();
    QLabel* label(const QString& name, const QRect& place, int pixelSize, bool bold, const QColor& colour,
                  bool italic = false);

    CatalogueModel* m_model;
    QImage m_background;
    QImage m_poster;
    QImage m_reflection;
    QImage m_oscarStrip;
    QPoint m_posterPosition;
    int m_oscarX = 0;
    QString m_posterFile;
    QPlainTextEdit* m_description = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
