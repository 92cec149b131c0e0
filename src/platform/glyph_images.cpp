#include "platform/glyph_images.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QtMath>
#include <array>
#include <optional>

namespace {

// Qt places glyphs to 1/64 of a pixel; a place is the fraction of a pixel past a whole one.
constexpr int kPlaces = 64;
static_assert(kPlaces == 1 << 6);
// Enough for several fonts, inks and scripts; beyond it the pictures are made again as needed.
constexpr qsizetype kMaxPictures = 4096;

struct Picture {
    QImage image;  // null for a glyph without ink
    QPoint offset;  // from the whole pixel the glyph's place falls in
    bool operator==(const Picture& o) const { return offset == o.offset && image == o.image; }
};

struct FontPictures {
    enum class Use { Unknown, Yes, No };
    Use use = Use::Unknown;
    // A place → the first place at which the font's glyphs come out the same; Qt draws a few
    // sub-pixel variants of a glyph, not one per place.
    std::array<quint8, kPlaces> xPlace{}, yPlace{};
    QHash<quint64, Picture> pictures;
};

// Painting happens on the GUI thread only.
struct Cache {
    QHash<QRawFont, FontPictures> fonts;
    qsizetype pictures = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// Qt's own 8-bit multiply of the four channels of `x` by `a` / 255, rounding as it does.
QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// The glyph alone, drawn by Qt in `ink` onto transparency at `fx`, `fy` 64ths past a whole pixel,
// cut to its ink. Empty when the picture is not the glyph's grey coverage times the ink (a colour or
// sub-pixel glyph): then blending it as an image would not give what Qt's text drawing gives.
std::optional<Picture> pictureOf(const QRawFont& font, quint32 glyph, int fx, int fy, QRgb ink)
{
    const QRectF box = font.boundingRect(glyph);
    for (int pad = 4;; pad *= 2) {
        const int ox = pad - qFloor(box.left()), oy = pad - qFloor(box.top());
        QImage probe(qCeil(box.width()) + 2 * pad + 1, qCeil(box.height()) + 2 * pad + 1,
                     QImage::Format_ARGB32_Premultiplied);
        probe.fill(0);
        {
            QPainter p(&probe);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(QColor::fromRgba(ink));
            QGlyphRun run;
            run.setRawFont(font);
            run.setGlyphIndexes({glyph});
            run.setPositions({QPointF(0, 0)});
            p.drawGlyphRun(QPointF(ox + fx / qreal(kPlaces), oy + fy / qreal(kPlaces)), run);
        }
        const int w = probe.width(), h = probe.height();
        int left = w, top = h, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb v = line[x];
                if (!v) continue;
                if (v != byteMul(ink, qAlpha(v))) return std::nullopt;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        if (right < 0) return Picture{};
        // Ink at the edge may have been cut off: a wider margin, unless the box is far off already.
        const bool cut = left == 0 || top == 0 || right == w - 1 || bottom == h - 1;
        if (cut && pad < 64) continue;
        return Picture{probe.copy(left, top, right - left + 1, bottom - top + 1), QPoint(left - ox, top - oy)};
    }
}

// Learns at which places the font's glyphs come out alike, from the run's largest glyph.
FontPictures::Use learn(FontPictures& f, const QRawFont& font, const QList<quint32>& glyphs)
{
    quint32 sample = 0;
    qreal area = 0;
    for (quint32 g : glyphs) {
        const QRectF box = font.boundingRect(g);
        if (box.width() * box.height() > area) area = box.width() * box.height(), sample = g;
    }
    if (area <= 0) return FontPictures::Use::Unknown;
    const auto along = [&](std::array<quint8, kPlaces>& places, bool x) {
        std::array<Picture, kPlaces> seen;
        for (int i = 0; i < kPlaces; ++i) {
            const std::optional<Picture> p = pictureOf(font, sample, x ? i : 0, x ? 0 : i, 0xffffffff);
            // No ink where the box says there is some: nothing to learn from; Qt draws the font.
            if (!p || p->image.isNull()) return FontPictures::Use::No;
            seen[i] = *p;
            places[i] = quint8(i);
            for (int j = 0; j < i; ++j)
                if (seen[j] == seen[i]) {
                    places[i] = quint8(j);
                    break;
                }
        }
        return FontPictures::Use::Yes;
    };
    const FontPictures::Use x = along(f.xPlace, true);
    return x == FontPictures::Use::Yes ? along(f.yPlace, false) : x;
}

// Where the pictures give the same pixels as Qt's own glyph blending.
bool suitable(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    const QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return false;
    const QPen& pen = painter.pen();
    return painter.deviceTransform().type() <= QTransform::TxTranslate && painter.opacity() >= 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.testRenderHint(QPainter::TextAntialiasing) && pen.style() != Qt::NoPen &&
           pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255;
}

// The line's glyphs as pictures; false, having drawn nothing, where a glyph is not drawn so.
bool drawLine(QPainter& painter, const QTextLine& line, const QPointF& shift, const QTransform& device, QRgb ink,
              Cache& c)
{
    struct Placed {
        QImage image;
        QPoint at;  // on the device
    };
    QVarLengthArray<Placed, 128> placed;
    // Every picture first, so that a glyph Qt must draw leaves the whole line to it.
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        FontPictures& f = c.fonts[font];
        const QList<quint32> glyphs = run.glyphIndexes();
        if (f.use == FontPictures::Use::Unknown) f.use = learn(f, font, glyphs);
        if (f.use != FontPictures::Use::Yes) return false;
        if (glyphs.isEmpty()) continue;
        // As Qt: the run's start on the device is cut to 1/64 of a pixel, then each glyph's offset
        // is added; left of or above the device that cut would round the other way.
        const QList<QPointF> positions = run.positions();
        const QPointF first = positions[0] + shift + QPointF(device.dx(), device.dy());
        if (first.x() < 0 || first.y() < 0) return false;
        const qint64 x0 = qint64(first.x() * kPlaces), y0 = qint64(first.y() * kPlaces);
        for (qsizetype k = 0; k < glyphs.size(); ++k) {
            const qint64 x = x0 + qRound64((positions[k].x() - positions[0].x()) * kPlaces);
            const qint64 y = y0 + qRound64((positions[k].y() - positions[0].y()) * kPlaces);
            const int fx = f.xPlace[x & (kPlaces - 1)], fy = f.yPlace[y & (kPlaces - 1)];
            // Glyph indexes are 16-bit in the fonts there are; 20 bits are kept.
            const quint64 key = quint64(ink) << 32 | quint64(glyphs[k] & 0xfffff) << 12 | quint64(fx) << 6 | quint64(fy);
            auto it = f.pictures.constFind(key);
            if (it == f.pictures.cend()) {
                std::optional<Picture> made = pictureOf(font, glyphs[k], fx, fy, ink);
                if (!made) {
                    // Not a grey glyph after all (a colour one in a font with grey ones): the font
                    // is Qt's to draw from now on.
                    f.use = FontPictures::Use::No;
                    c.pictures -= f.pictures.size();
                    f.pictures.clear();
                    return false;
                }
                if (c.pictures >= kMaxPictures) {
                    for (FontPictures& each : c.fonts) each.pictures.clear();
                    c.pictures = 0;
                }
                it = f.pictures.insert(key, std::move(*made));
                ++c.pictures;
            }
            if (!it->image.isNull())
                placed.append({it->image, QPoint(int(x >> 6) + it->offset.x(), int(y >> 6) + it->offset.y())});
        }
    }
    for (const Placed& p : placed) painter.drawImage(QPointF(p.at) - QPointF(device.dx(), device.dy()), p.image);
    return true;
}

}  // namespace

void GlyphImages::draw(QPainter& painter, const QTextLayout& layout, const QPointF& origin, const QRectF& clip)
{
    // Decorations and formats are Qt's to draw, with the rest of the text.
    const QFont font = layout.font();
    if (!suitable(painter) || font.underline() || font.overline() || font.strikeOut() || !layout.formats().isEmpty())
        return layout.draw(&painter, origin, {}, clip);
    const QRgb ink = painter.pen().color().rgba();
    const QTransform device = painter.deviceTransform();
    const QPointF at = origin + layout.position();
    // As Qt: the layout's place is cut to 1/64 of a pixel before the lines' places are added to it.
    const auto cut = [](qreal v) { return qreal(qint64(v * kPlaces)) / kPlaces; };
    const QPointF shift = QPointF(cut(at.x()), cut(at.y()));
    Cache& c = cache();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A line wholly outside the clip is skipped, as Qt's layout drawing does.
        if (clip.isValid() && (at.y() + line.y() > clip.bottom() || at.y() + line.y() + line.height() < clip.top()))
            continue;
        if (!drawLine(painter, line, shift, device, ink, c)) line.draw(&painter, at);
    }
}

qsizetype GlyphImages::count()
{
    return cache().pictures;
}

void GlyphImages::clear()
{
    cache() = Cache{};
}
