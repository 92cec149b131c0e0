#include "platform/future_utils.h"
#include "platform/pull_to_refresh.h"

#include "platform/motion.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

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
    : QObject(area), m_area(area), m_onRefresh(std::move(onRefresh))
{
    m_indicator = new RefreshSpinner(area);
    m_wheelIdle = new QTimer(this);
    m_wheelIdle->setSingleShot(true);
    m_wheelIdle->setInterval(kWheelIdleMs);
    connect(m_wheelIdle, &QTimer::timeout, this, [this] { m_wheelPull = 0; });
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

QWidget* PullToRefresh::indicator() const { return m_indicator; }

void PullToRefresh::setColor(const QColor& color) { static_cast<RefreshSpinner*>(m_indicator)->setColor(color); }

bool PullToRefresh::atTop() const
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    return !bar || bar->value() <= bar->minimum();
}

void PullToRefresh::placeIndicator()
{
    m_indicator->move((m_area->width() - m_indicator->width()) / 2, kIndicatorTop);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as a plain object: a half-destroyed area is no longer a scroll area.
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) placeIndicator();
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const qreal dy = wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 2.0;
        if (dy > 0 && atTop()) {
            m_wheelPull += dy;
            m_wheelIdle->start();
            if (m_wheelPull >= m_threshold) {
                m_wheelPull = 0;
                refresh();
            }
        } else {
            m_wheelPull = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressedAtTop = mouse->button() == Qt::LeftButton && atTop();
        m_pressY = mouse->position().y();
        m_armed = false;
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedAtTop && (mouse->buttons() & Qt::LeftButton)) {
            m_armed = atTop() && mouse->position().y() - m_pressY >= m_threshold;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_armed) refresh();
        m_pressedAtTop = false;
        m_armed = false;
        break;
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
