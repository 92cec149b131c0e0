#include "widgets/cc_background.h"

#include "theme/app_colors.h"
#include "widgets/cc_paint.h"

#include <QPaintEngine>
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

namespace {

void paintFresh(QPainter& painter, const QRectF& rect);

// The kept pictures of the page background, the latest used first. A size is only counted until it
// has been asked for twice (a window's first frame, and the repaint when its content arrives, as a
// start does): its picture is made the third time. A picture is a window's worth of fresh memory,
// whose first writing costs several times the drawing of the parts that are repainted.
struct Kept {
    QSize size;
    qreal ratio = 1;
    bool antialiased = false;
    int asked = 1;
    QImage picture;
};
constexpr int kAskedBeforeKept = 2;
constexpr int kKept = 3;
QList<Kept>& kept()
{
    static QList<Kept> pictures;
    return pictures;
}

const QImage* keptPicture(const QSize& size, qreal ratio, bool antialiased)
{
    QList<Kept>& all = kept();
    for (qsizetype i = 0; i < all.size(); ++i) {
        Kept& k = all[i];
        if (k.size != size || k.ratio != ratio || k.antialiased != antialiased) continue;
        if (k.picture.isNull() && ++k.asked > kAskedBeforeKept) {
            k.picture = QImage(size * ratio, QImage::Format_RGB32);
            k.picture.setDevicePixelRatio(ratio);
            QPainter p(&k.picture);
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            paintFresh(p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        if (i > 0) all.move(i, 0);
        const QImage& picture = all.first().picture;
        return picture.isNull() ? nullptr : &picture;
    }
    all.prepend(Kept{size, ratio, antialiased});
    if (all.size() > kKept) all.removeLast();
    return nullptr;
}

void paintFresh(QPainter& painter, const QRectF& rect)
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

} // namespace

void CommandCenterBackground::paint(QPainter& painter, const QRectF& rect)
{
    const QTransform& t = painter.deviceTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPointF at = t.map(rect.topLeft());
    const QSize size = rect.size().toSize();
    const QImage* picture = nullptr;
    // Copied unscaled only (a device pixel ratio of 1 as well).
    if (ratio == 1 && CCPaint::onWholePixels(painter, rect))
        picture = keptPicture(size, ratio, painter.testRenderHint(QPainter::Antialiasing));
    if (!picture) return paintFresh(painter, rect);
    // One rectangle at a time: a copy under a clip of several rectangles would go through Qt's
    // general span filler instead of its block copy.
    const QRegion system = painter.paintEngine() ? painter.paintEngine()->systemClip() : QRegion();
    const QRect device = QRect(at.toPoint(), size);
    const QRegion region = system.isEmpty() ? QRegion(device) : system.intersected(device);
    const QTransform back = t.inverted();
    for (const QRect& r : region) {
        const QRectF target = back.mapRect(QRectF(r));
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        painter.drawImage(target.topLeft(), *picture, QRectF(r.translated(-device.topLeft())));
        painter.restore();
    }
}

int CommandCenterBackground::keptCount()
{
    int n = 0;
    for (const Kept& k : kept()) n += k.picture.isNull() ? 0 : 1;
    return n;
}

void CommandCenterBackground::forgetKept() { kept().clear(); }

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
