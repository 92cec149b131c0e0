#include "widgets/cc_background.h"

#include "theme/app_colors.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>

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
    if (painter.testRenderHint(QPainter::Antialiasing) || painter.transform().type() > QTransform::TxTranslate) {
        painter.setPen(QPen(AppColors::gridLine, 1));
        painter.drawLines(lines(size));
    } else {
        // An aliased one-pixel line on whole pixels covers the pixels of a one-pixel band from end to
        // end (both ends drawn): filled as such, a repaint of the page under a list costs a fraction.
        // A tall fill is split by Qt across its painting threads, which costs more than it saves for
        // a band one pixel wide: the columns are filled a few dozen lines at a time.
        constexpr qreal kLines = 64;
        for (const QLineF& line : lines(size)) {
            if (line.y1() == line.y2()) {
                painter.fillRect(QRectF(line.x1(), line.y1(), line.dx() + 1, 1), AppColors::gridLine);
                continue;
            }
            for (qreal y = line.y1(); y <= line.y2(); y += kLines)
                painter.fillRect(QRectF(line.x1(), y, 1, std::min(kLines, line.y2() + 1 - y)), AppColors::gridLine);
        }
    }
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

CommandCenterBackground* CommandCenterBackground::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* background = qobject_cast<CommandCenterBackground*>(w)) return background;
    return nullptr;
}

void CommandCenterBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}
