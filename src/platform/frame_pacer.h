#pragma once
// Paints a window at most once a frame. A live burst changes the screen far more often than a display
// shows it (a few hundred changes a second): each change would otherwise paint and flush the window
// on its own, most of them never seen. Changes made within a frame are painted together at its end.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

class FramePacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    // Paces `window` (a top-level widget) for as long as both live.
    explicit FramePacer(QWidget* window, int frameMs = kFrameMs);
    ~FramePacer() override;

    // Paints what is held at once, without waiting for the frame's end.
    void flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    int m_frameMs;
    QElapsedTimer m_lastPaint;
    QTimer m_held;
    bool m_passing = false;
};
