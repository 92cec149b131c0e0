/*
 * Lays a barrier over a child widget while work is going on. ProgressHUD puts the child in a
 * layout and keeps the Barrier outside it, sizing it by hand; setInAsyncCall() shows or hides the
 * barrier and starts or stops its animation. The animation moves m_turn from 0 to 1 again and
 * again, and each step repaints through the static paintBarrier().
 */
#include "utils/progress_hud.h"

#include "theme/app_colors.h"
#include "platform/motion.h"
#include "widgets/cc_common.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr qreal kIndicator = 36, kStroke = 4;
constexpr int kTurnMs = 1400;
} // namespace

// Covers the whole area and takes every pointer event, so nothing under it can be tapped.
class ProgressHUD::Barrier : public QWidget {
public:
    Barrier(ProgressHUD* hud, QColor color, qreal opacity) : QWidget(hud), m_color(std::move(color)), m_opacity(opacity)
    {
        // The fill is translucent, so Qt must not paint a background of its own over the child.
        setAttribute(Qt::WA_NoSystemBackground);
        // Moves then arrive without a button held down and are swallowed too.
        setMouseTracking(true);
        setCursor(Qt::BusyCursor);
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(1.0);
        m_spin->setDuration(kTurnMs);
        // Loops until stopped.
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_turn = v.toReal();
            update();
        });
        // isVisibleTo() asks whether the barrier is shown relative to the HUD, so it follows the
        // busy state even while the HUD itself is hidden.
        connect(&Motion::instance(), &Motion::reducedChanged, this, [this] { setRunning(isVisibleTo(parentWidget())); });
    }

    // Starting an animation that already runs does nothing. Stopping leaves m_turn where it was,
    // so the arc rests at its last angle.
    void setRunning(bool running)
    {
        // Under reduced motion the indicator stands still.
        if (running && !ccReduceMotion(this)) m_spin->start();
        else m_spin->stop();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ProgressHUD::paintBarrier(p, rect(), m_color, m_opacity, m_turn);
    }
    // An ignored mouse event would pass on to the parent widgets; accepting it ends it here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    QColor m_color;
    qreal m_opacity;
    qreal m_turn = 0;
    QVariantAnimation* m_spin = nullptr;
};

ProgressHUD::ProgressHUD(QWidget* child, bool inAsyncCall, qreal opacity, QColor color, QWidget* parent)
    : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the child a child of this widget, which then owns it. A null child leaves
    // just the barrier.
    if (child) layout->addWidget(child);
    m_barrier = new Barrier(this, std::move(color), opacity);
    m_barrier->hide();
    // Must come after the barrier is made, as it uses m_barrier unchecked.
    setInAsyncCall(inAsyncCall);
}

// Defined here because the conversion to QWidget* needs the full Barrier class, which the header
// only declares.
QWidget* ProgressHUD::barrier() const { return m_barrier; }

void ProgressHUD::setInAsyncCall(bool busy)
{
    m_busy = busy;
    // The barrier is in no layout, so its size is set here and in resizeEvent().
    m_barrier->setGeometry(rect());
    m_barrier->setVisible(busy);
    if (busy) m_barrier->raise();
    m_barrier->setRunning(busy);
}

void ProgressHUD::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_barrier->setGeometry(rect());
}

void ProgressHUD::paintBarrier(QPainter& painter, const QRectF& rect, const QColor& color, qreal opacity, qreal turn)
{
    painter.save();
    painter.fillRect(rect, AppColors::withOpacity(color, opacity));
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the stroke so that the stroke's outer edge measures kIndicator: around a
    // centre of 200 the ring runs from 184 to 216 and the stroke from 182 to 218.
    const QRectF ring(rect.center().x() - kIndicator / 2 + kStroke / 2, rect.center().y() - kIndicator / 2 + kStroke / 2,
                      kIndicator - kStroke, kIndicator - kStroke);
    // The arc starts at twelve o'clock for turn 0 and at three o'clock for 0.25 (1440 - 1440 = 0);
    // the negative span sweeps 100 degrees clockwise.
    QPen pen(AppColors::gold, kStroke);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // A quarter-turn-long arc going round; Qt's angles are in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, int(90 * 16 - turn * 360 * 16), -100 * 16);
    painter.restore();
}
