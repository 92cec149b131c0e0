#include "platform/future_utils.h"
#include "platform/pull_to_refresh.h"

#include "platform/motion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>

namespace {
constexpr int kIndicatorSize = 36;
constexpr int kIndicatorTop = 12;
constexpr int kWheelIdleMs = 400;

// A disc with a turning arc; with reduced motion the arc stands still.
class RefreshSpinner : public QWidget {
public:
    explicit RefreshSpinner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshIndicator"));
        setFixedSize(kIndicatorSize, kIndicatorSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(900);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toReal();
            update();
        });
        hide();
    }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }
    void start()
    {
        show();
        raise();
        if (!Motion::reduced()) m_turn->start();
    }
    void stop()
    {
        m_turn->stop();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 0x22), 1));
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QPen pen(m_color, 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(QRectF(rect()).adjusted(9, 9, -9, -9), int(-m_angle * 16), 270 * 16);
    }

private:
    QVariantAnimation* m_turn = nullptr;
    QColor m_color = QColor(0x55, 0x55, 0x55);
    qreal m_angle = 0;
};
} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Refresh onRefresh)
    : QObject(area), m_area(area), m_viewport(area->viewport()), m_onRefresh(std::move(onRefresh))
{
    m_indicator = new RefreshSpinner(area);
    m_wheelIdle = new QTimer(this);
    m_wheelIdle->setSingleShot(true);
    m_wheelIdle->setInterval(kWheelIdleMs);
    connect(m_wheelIdle, &QTimer::timeout, this, [this] {
        m_wheelPull = 0;
        m_wheel = WheelGesture::Idle;
    });
    // The press of a drag goes to the widget under it (a row takes it and keeps it), so the viewport
    // alone would never see a drag that starts on a row: the filter watches the whole application
    // and keeps to the events of this area.
    qApp->installEventFilter(this);
}

QWidget* PullToRefresh::indicator() const { return m_indicator; }

void PullToRefresh::setColor(const QColor& color) { static_cast<RefreshSpinner*>(m_indicator)->setColor(color); }

void PullToRefresh::setWheelGestureGap(int ms) { m_wheelIdle->setInterval(std::max(1, ms)); }

bool PullToRefresh::wheelGestureActive() const { return m_wheelIdle->isActive(); }

bool PullToRefresh::atTop() const
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    return !bar || bar->value() <= bar->minimum();
}

void PullToRefresh::placeIndicator()
{
    m_indicator->move((m_area->width() - m_indicator->width()) / 2, kIndicatorTop);
}

bool PullToRefresh::inArea(QObject* watched) const
{
    if (!m_viewport) return false;
    if (watched == m_viewport) return true;
    if (!watched->isWidgetType()) return false;
    return m_viewport->isAncestorOf(static_cast<QWidget*>(watched));
}

namespace {
// Text is selected by dragging in a field: such a drag is the field's, never a pull.
bool inTextField(const QWidget* widget, const QWidget* viewport)
{
    for (; widget && widget != viewport; widget = widget->parentWidget())
        if (widget->testAttribute(Qt::WA_InputMethodEnabled)) return true;
    return false;
}
} // namespace

void PullToRefresh::onWheel(QWheelEvent* wheel)
{
    const qreal dy = wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 2.0;
    // A gesture is the wheel's events until it rests; a touchpad also says where one begins.
    const bool fresh = !m_wheelIdle->isActive() || wheel->phase() == Qt::ScrollBegin;
    m_wheelIdle->start();
    if (fresh) {
        m_wheelPull = 0;
        m_wheel = atTop() ? WheelGesture::Pulling : WheelGesture::Scrolling;
    }
    if (m_wheel != WheelGesture::Pulling || dy == 0) return;
    if (dy < 0 || !atTop()) {
        // Turned back into the list: the rest of this gesture scrolls.
        m_wheel = WheelGesture::Scrolling;
        m_wheelPull = 0;
        return;
    }
    m_wheelPull += dy;
    if (m_wheelPull >= m_threshold) {
        m_wheel = WheelGesture::Spent;
        m_wheelPull = 0;
        refresh();
    }
}

void PullToRefresh::cancelPress(QWidget* target, const QMouseEvent* from)
{
    // A release far outside every widget: buttons end their press without clicking, item views
    // find no item under it.
    const QPointF away(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, away, Qt::LeftButton, Qt::NoButton, from->modifiers());
    m_cancelling = true;
    QCoreApplication::sendEvent(target, &release);
    m_cancelling = false;
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as plain objects: a half-destroyed area or viewport is no longer what its type says.
    if (watched == m_area) {
        if (event->type() == QEvent::Resize) placeIndicator();
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel:
        // Only where it reaches the viewport: a wheel that a child used (a strip that scrolls) is no pull.
        if (m_viewport && watched == m_viewport) onWheel(static_cast<QWheelEvent*>(event));
        break;
    case QEvent::MouseButtonPress: {
        if (m_cancelling || !inArea(watched)) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressedAtTop = mouse->button() == Qt::LeftButton && !inTextField(static_cast<QWidget*>(watched), m_viewport) &&
                         atTop();
        m_pressY = mouse->globalPosition().y();
        m_armed = false;
        m_tookOver = false;
        break;
    }
    case QEvent::MouseMove: {
        if (m_cancelling || !m_pressedAtTop || !inArea(watched)) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) break;
        m_armed = atTop() && mouse->globalPosition().y() - m_pressY >= m_threshold;
        if (m_armed && !m_tookOver) {
            m_tookOver = true;
            cancelPress(static_cast<QWidget*>(watched), mouse);
        }
        return m_tookOver;
    }
    case QEvent::MouseButtonRelease: {
        if (m_cancelling || !m_pressedAtTop || !inArea(watched)) break;
        const bool tookOver = m_tookOver;
        if (m_armed) refresh();
        m_pressedAtTop = false;
        m_armed = false;
        m_tookOver = false;
        return tookOver;
    }
    default:
        break;
    }
    return false;
}

void PullToRefresh::refresh()
{
    if (m_refreshing || !m_onRefresh) return;
    m_refreshing = true;
    placeIndicator();
    static_cast<RefreshSpinner*>(m_indicator)->start();
    auto finished = [this] {
        m_refreshing = false;
        static_cast<RefreshSpinner*>(m_indicator)->stop();
        emit refreshFinished();
    };
    // A future that is abandoned (cancelled) ends the refresh too, or the spinner would stay.
    cc::whenDone(m_onRefresh(), this, [finished](const auto&) { finished(); });
}
