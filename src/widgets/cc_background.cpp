#include "widgets/cc_background.h"

#include "theme/app_colors.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

QList<QLineF> GridPainter::lines(const QSizeF& size)
{
    QList<QLineF> out;
    for (qreal x = 0; x <= size.width(); x += kStep) out.append(QLineF(x, 0, x, size.height()));
    for (qreal y = 0; y <= size.height(); y += kStep) out.append(QLineF(0, y, size.width(), y));
    return out;
}

void GridPainter::paint(QPainter& painter, const QSizeF& size)
{
    painter.save();
    painter.setPen(QPen(AppColors::gridLine, 1));
    painter.drawLines(lines(size));
    painter.restore();
}

CommandCenterBackground::CommandCenterBackground(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
}

void CommandCenterBackground::paint(QPainter& painter, const QRectF& rect)
{
    const qreal shorter = qMin(rect.width(), rect.height());
    QRadialGradient gradient(QPointF(rect.center().x(), rect.top()), qMax<qreal>(1, 1.2 * shorter));
    gradient.setColorAt(0, AppColors::paper);
    gradient.setColorAt(1, AppColors::cream);
    gradient.setSpread(QGradient::PadSpread);  // cream beyond the radius
    painter.fillRect(rect, gradient);
    painter.save();
    painter.translate(rect.topLeft());
    GridPainter::paint(painter, rect.size());
    painter.restore();
}

void CommandCenterBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}
