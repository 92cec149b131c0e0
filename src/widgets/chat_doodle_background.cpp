/*
 * Paints a staggered pattern of small drawings into an image shared by the whole process, and
 * copies from it on paint events. paintEvent() passes the exposed region to paintKeptPattern(),
 * which asks fitting() for an image at the widget's pixel ratio and ink; paintPattern() runs when
 * that image is missing or too small, walking the grid with cell() and drawing through
 * paintMotif(). Position, motif and tilt depend on row and column alone, which is why an image
 * made for a larger box also serves a smaller one.
 */
#include "widgets/chat_doodle_background.h"

#include "theme/app_colors.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr qreal u = ChatDoodleBackground::unit;

// Arcs here follow the screen's convention (0 along +x, positive sweeps clockwise); Qt counts
// degrees counter-clockwise, hence the negated angles.
void arc(QPainter& p, const QPointF& centre, qreal radius, qreal startRadians, qreal sweepRadians)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const qreal start = -startRadians * 180 / std::numbers::pi;
    const qreal sweep = -sweepRadians * 180 / std::numbers::pi;
    // arcTo() joins the current point to the arc with a line, so the path first moves to the arc's
    // start; otherwise a stroke from the origin would show.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    p.drawPath(path);
}

// The pictures of the pattern that every backdrop copies from, most recently used first. One per
// device pixel ratio and ink, and only two of those, so that neither a resize nor a move between
// screens keeps more than that.
struct KeptPatterns {
    struct Picture {
        qreal dpr;
        QRgb ink;
        QImage image;
    };
    std::vector<Picture> pictures;
    int painted = 0;

    const QImage& fitting(const QSize& needed, qreal dpr, QRgb ink)
    {
        auto it = std::find_if(pictures.begin(), pictures.end(), [&](const Picture& p) { return p.dpr == dpr && p.ink == ink; });
        if (it == pictures.end()) {
            if (pictures.size() >= 2) pictures.pop_back();
            pictures.insert(pictures.begin(), Picture{dpr, ink, QImage()});
        } else if (it != pictures.begin()) {
            // Brings the found picture to the front and keeps the order of those before it, so the
            // last entry stays the least recently used.
            std::rotate(pictures.begin(), it, it + 1);
        }
        QImage& image = pictures.front().image;
        // Growth is by the larger of each side: with 800 by 600 kept and 600 by 900 needed, an 800
        // by 900 picture is painted anew.
        if (image.isNull() || image.width() < needed.width() || image.height() < needed.height()) {
            // Never smaller than before in either direction, so that a size between two seen ones fits.
            const QSize made = image.isNull() ? needed : needed.expandedTo(image.size());
            image = QImage(made, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter opens, so that drawing is in logical units: 1600 pixels at a
            // ratio of 2 are painted as a box 800 wide. The fill is needed because a new QImage
            // holds uninitialised pixels.
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter p(&image);
            ChatDoodleBackground::paintPattern(p, QSizeF(made) / dpr);
            ++painted;
        }
        // The reference holds until the next call or until the pictures are cleared, as either may
        // move or drop the entry; use it at once.
        return image;
    }
};

KeptPatterns& keptPatterns()
{
    static KeptPatterns kept;
    return kept;
}

}  // namespace

ChatDoodleBackground::ChatDoodleBackground(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // It takes the mouse like any other widget: the thread's message list stands on it, and Qt gives
    // no wheel or click to anything inside a widget that is transparent for the mouse.
}

const QColor& ChatDoodleBackground::ink()
{
    static const QColor colour = AppColors::withOpacity(AppColors::ink, 0.09);
    return colour;
}

QSize ChatDoodleBackground::gridSize(const QSizeF& box)
{
    // A width of 400 gives ceil(400 / 78) + 1 = 7 columns, and an empty or negative one still
    // gives 1.
    const int columns = int(std::ceil(std::max<qreal>(0, box.width()) / pitch)) + 1;
    const int rows = int(std::ceil(std::max<qreal>(0, box.height()) / pitch)) + 1;
    return {columns, rows};
}

ChatDoodleBackground::Cell ChatDoodleBackground::cell(int row, int column)
{
    // Odd rows shift by half a pitch. For row 1, column 2 the centre is (195, 117), the motif (3 +
    // 4) % 7 = 0 and the tilt (27 % 9 - 4) * 0.06 = -0.24, the steepest there is. Rows and columns
    // must not be negative, since % would then give negative remainders.
    const qreal x = pitch * column + (row % 2 == 1 ? pitch / 2 : 0);
    const qreal y = pitch * row + pitch / 2;
    const int motif = (3 * row + 2 * column) % 7;
    const qreal tilt = (((13 * row + 7 * column) % 9) - 4) * 0.06;
    return {QPointF(x, y), motif, tilt};
}

void ChatDoodleBackground::paintPattern(QPainter& painter, const QSizeF& size)
{
    QPen stroke(ink(), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QBrush fill(ink());
    const QSize grid = gridSize(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < grid.height(); ++i) {
        for (int j = 0; j < grid.width(); ++j) {
            const Cell c = cell(i, j);
            painter.save();
            // Moving to the centre before rotating tilts the motif about its own middle; the save
            // and restore around it keep cells from adding up.
            painter.translate(c.centre);
            painter.rotate(c.tilt * 180 / std::numbers::pi);
            paintMotif(painter, stroke, fill, c.motif);
            painter.restore();
        }
    }
    painter.restore();
}

void ChatDoodleBackground::paintMotif(QPainter& p, const QPen& stroke, const QBrush& fill, int motif)
{
    auto stroked = [&] {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
    };
    auto filled = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
    };
    // Motifs start as outlines, and those with solid parts switch to filled() last. The pen and
    // brush stay changed on return, so a caller that needs its own must save the painter.
    stroked();
    switch (motif) {
    case 0: {  // speech bubble
        p.drawRoundedRect(QRectF(-0.9 * u, -0.15 * u - 0.65 * u, 1.8 * u, 1.3 * u), 0.55 * u, 0.55 * u);
        const QPointF tail[] = {{-0.35 * u, 0.4 * u}, {-0.6 * u, 0.85 * u}, {-0.05 * u, 0.48 * u}};
        p.drawPolyline(tail, 3);
        break;
    }
    case 1: {  // heart
        QPainterPath heart(QPointF(0, 0.7 * u));
        heart.cubicTo(QPointF(-1.3 * u, -0.2 * u), QPointF(-0.5 * u, -0.95 * u), QPointF(0, -0.25 * u));
        heart.cubicTo(QPointF(0.5 * u, -0.95 * u), QPointF(1.3 * u, -0.2 * u), QPointF(0, 0.7 * u));
        p.drawPath(heart);
        break;
    }
    case 2: {  // smiley
        p.drawEllipse(QPointF(0, 0), 0.85 * u, 0.85 * u);
        // The mouth runs from 0.35 to 2.79 radians, centred on a quarter turn; as y grows
        // downwards, that is the lower part of the circle.
        arc(p, QPointF(0, -0.05 * u), 0.5 * u, 0.35, 2.44);
        filled();
        p.drawEllipse(QPointF(-0.3 * u, -0.2 * u), 0.1 * u, 0.1 * u);
        p.drawEllipse(QPointF(0.3 * u, -0.2 * u), 0.1 * u, 0.1 * u);
        break;
    }
    case 3: {  // sun
        p.drawEllipse(QPointF(0, 0), 0.45 * u, 0.45 * u);
        for (int k = 0; k < 8; ++k) {
            const qreal a = k * std::numbers::pi / 4;
            const QPointF d(std::cos(a), std::sin(a));
            p.drawLine(d * 0.68 * u, d * 0.98 * u);
        }
        break;
    }
    case 4: {  // cup
        const QPointF outline[] = {{-0.6 * u, -0.4 * u}, {0.5 * u, -0.4 * u}, {0.35 * u, 0.55 * u}, {-0.45 * u, 0.55 * u}};
        p.drawPolygon(outline, 4);
        // From -1.2 to 1.2 radians about the cup's right side, so the handle bulges to the right.
        arc(p, QPointF(0.5 * u, 0), 0.32 * u, -1.2, 2.4);
        break;
    }
    case 5: {  // paper plane
        const QPointF outline[] = {{-0.9 * u, -0.5 * u}, {0.9 * u, 0}, {-0.9 * u, 0.5 * u}, {-0.5 * u, 0}};
        p.drawPolygon(outline, 4);
        p.drawLine(QPointF(-0.5 * u, 0), QPointF(0.9 * u, 0));
        break;
    }
    case 6: {  // music notes
        p.drawLine(QPointF(0.45 * u, -0.8 * u), QPointF(0.45 * u, 0.35 * u));
        p.drawLine(QPointF(-0.45 * u, -0.6 * u), QPointF(-0.45 * u, 0.15 * u));
        p.drawLine(QPointF(-0.45 * u, -0.6 * u), QPointF(0.45 * u, -0.8 * u));
        filled();
        // The head's right edge, 0.2 + 0.25 = 0.45 units, meets the stem; the other head reaches
        // its stem at -0.45 in the same way.
        p.drawEllipse(QPointF(0.2 * u, 0.35 * u), 0.25 * u, 0.18 * u);
        p.drawEllipse(QPointF(-0.7 * u, 0.15 * u), 0.25 * u, 0.18 * u);
        break;
    }
    default:
        break;
    }
}

int ChatDoodleBackground::paintedCount() { return keptPatterns().painted; }

void ChatDoodleBackground::forgetKeptPatterns() { keptPatterns().pictures.clear(); }

void ChatDoodleBackground::paintKeptPattern(QPainter& painter, const QRegion& region)
{
    const qreal dpr = devicePixelRatioF();
    // At least one pixel each way, because a QImage of no size is null and cannot be painted on.
    const QSize needed = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
    const QImage& picture = keptPatterns().fitting(needed, dpr, ink().rgba());
    // One rectangle at a time, each an unclipped blend of part of the picture.
    for (const QRect& r : region.intersected(rect())) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        // The target is in widget coordinates but the source in image pixels: at a ratio of 2, a
        // 30 by 40 rectangle at (10, 20) reads 60 by 80 pixels from (20, 40).
        painter.drawImage(r.topLeft(), picture, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
        painter.restore();
    }
}

void ChatDoodleBackground::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    paintKeptPattern(p, event->region());
}
