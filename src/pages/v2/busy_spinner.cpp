/*
 * Draws a three-quarter arc whose angle a repeating timer advances; the show and hide events start
 * and stop that timer, so a hidden spinner causes no repaints.
 */
#include "pages/v2/busy_spinner.h"

#include "widgets/cc_common.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(int diameter, const QColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(color), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Each tick adds 6 degrees, so 60 ticks make a full turn, and fmod brings 360 back to 0.
        m_angle = std::fmod(m_angle + 6, 360.0);
        update();
    });
}

void BusySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BusySpinner::paint(QPainter& painter, const QRectF& rect, const QColor& color, qreal angle)
{
    const qreal stroke = std::max<qreal>(1.5, rect.width() / 8);
    // The pen is centred on the arc's line, so half the stroke is taken off each side: a width of
    // 28 gives a stroke of 3.5 and an inset of 1.75.
    const QRectF r = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt's angles run counter-clockwise in 1/16 degree; the arc turns clockwise.
    painter.drawArc(r, int(-angle * 16) + 90 * 16, 270 * 16);
    painter.restore();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_color, m_angle);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!ccReduceMotion(this)) m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
