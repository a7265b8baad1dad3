#pragma once
// The About window: a borderless, per-pixel translucent picture with the program's name, version
// and description drawn on it. The main window stays disabled while it is shown; it can be dragged
// by any point and closes on a left double-click or a right-button release.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class AboutForm : public QWidget
{
    Q_OBJECT
public:
    /// Creates, shows and disables mainWindow until the window closes; it deletes itself then.
    static AboutForm* showAbout(QWidget* mainWindow);

    /// DrawAboutText: the text at (x, y) in colour, after a shadow at (x + dx, y + dy) whose R, G, B
    /// are each darkened by d (floored at 0) when both offsets are non-zero.
    static void drawAboutText(QImage& image, const QString& text, int pixelSize, int darkening, const QColor& colour,
                              int dx, int dy, qreal x, qreal y);
    /// The shadow colour of DrawAboutText.
    static QColor shadowColour(const QColor& colour, int darkening);

    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit AboutForm(QWidget* mainWindow);
    static QImage makePicture();

    QPointer<QWidget> m_mainWindow;
    QImage m_picture;
    QPoint m_dragOffset;
    bool m_dragging = false;
    QPoint m_pressedAt;
};
