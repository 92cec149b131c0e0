#pragma once
// Pull-to-refresh for any scroll area: pulling past the top, by the wheel or by dragging with
// the mouse, starts the refresh callback; a spinner shows over the top of the area until the
// callback's future completes. While one refresh runs another does not start.
#include <QColor>
#include <QFuture>
#include <QObject>
#include <functional>

class QAbstractScrollArea;
class QTimer;
class QWidget;

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<QFuture<void>()>;

    // Watches the area (and belongs to it).
    PullToRefresh(QAbstractScrollArea* area, Refresh onRefresh);

    // How far past the top a pull must go, in pixels (default 80).
    void setThreshold(int pixels) { m_threshold = pixels; }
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
    bool atTop() const;
    void placeIndicator();

    // The owner: it outlives this object, but it is torn down (viewport first) while this filter
    // still sees events, so the filter only compares objects until an input event says it is whole.
    QAbstractScrollArea* const m_area;
    Refresh m_onRefresh;
    QWidget* m_indicator = nullptr;
    QTimer* m_wheelIdle = nullptr;
    int m_threshold = 80;
    qreal m_wheelPull = 0;
    qreal m_pressY = 0;
    bool m_pressedAtTop = false;
    bool m_armed = false;
    bool m_refreshing = false;
};
