#pragma once
// Pull-to-refresh for any scroll area: pulling past the top, by the wheel or by dragging with
// the mouse, starts the refresh callback; a spinner shows over the top of the area until the
// callback's future completes. While one refresh runs another does not start.
// One gesture starts one refresh at most: a wheel gesture (its events until the wheel rests) pulls
// only when it began with the list at its top, so a flick of many notches, or a long scroll up that
// reaches the top, never reloads several times. A drag pulls wherever it starts in the area, on a
// row too; once it has pulled past the threshold the row under it no longer takes it as a click.
#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractScrollArea;
class QMouseEvent;
class QTimer;
class QWheelEvent;
class QWidget;

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<QFuture<void>()>;

    // Watches the area (and belongs to it).
    PullToRefresh(QAbstractScrollArea* area, Refresh onRefresh);

    // How far past the top a pull must go, in pixels (default 80).
    void setThreshold(int pixels) { m_threshold = pixels; }
    // How long the wheel must rest before its next event starts a new gesture (default 400 ms).
    void setWheelGestureGap(int ms);
    bool wheelGestureActive() const;
    void setColor(const QColor& color);
    bool isRefreshing() const { return m_refreshing; }
    // Starts a refresh as a completed pull would (nothing while one runs).
    void refresh();
    // The spinner (hidden unless a refresh runs).
    QWidget* indicator() const;

signals:
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class WheelGesture { Idle, Pulling, Scrolling, Spent };

    bool atTop() const;
    void placeIndicator();
    bool inArea(QObject* watched) const;
    void onWheel(QWheelEvent* wheel);
    // Tells the widget that took the press that its press is over, away from it (no click).
    void cancelPress(QWidget* target, const QMouseEvent* from);

    // The owner: it outlives this object, but it is torn down (viewport first) while this filter
    // still sees events, so the filter only compares objects until an input event says it is whole.
    QAbstractScrollArea* const m_area;
    QPointer<QWidget> m_viewport;
    Refresh m_onRefresh;
    QWidget* m_indicator = nullptr;
    QTimer* m_wheelIdle = nullptr;
    int m_threshold = 80;
    qreal m_wheelPull = 0;
    WheelGesture m_wheel = WheelGesture::Idle;
    qreal m_pressY = 0;  // global: the press may reach several widgets of the area as it propagates
    bool m_pressedAtTop = false;
    bool m_armed = false;
    bool m_tookOver = false;  // this drag is a pull now: the pressed widget sees no more of it
    bool m_cancelling = false;
    bool m_refreshing = false;
};
