#pragma once
// The moving picture of the download progress window: a strip of film running past a turning reel,
// drawn by the program itself frame by frame on a timer. It moves only while shown, and since no
// network call blocks the GUI thread, it keeps moving for as long as a call lasts.

#include <QWidget>

class QTimer;

class ProgressAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressAnimation(QWidget* parent = nullptr);

    /// Frames drawn since the animation was made; tests see it move.
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_frame = 0;
};
