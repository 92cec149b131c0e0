#include "widgets/cc_app_header.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/box_shadow_effect.h"
#include "widgets/cc_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
BoxShadow brandGlow() { return {AppColors::goldSplash, 18, -4, {}}; }

TextStyle wordmarkStyle(qreal fontSize) { return AppType::displayLg().withSize(fontSize).withLetterSpacing(-0.38); }
} // namespace

CCBrandMark::CCBrandMark(qreal size, QWidget* parent) : QWidget(parent)
{
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    setGraphicsEffect(new BoxShadowEffect({brandGlow()}, kRadius, this));
}

void CCBrandMark::paint(QPainter& painter, const QRectF& rect, bool withGlow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (withGlow) CCPaint::boxShadow(painter, rect, kRadius, brandGlow());
    QLinearGradient gold(rect.topLeft(), rect.bottomRight());
    gold.setColorAt(0, AppColors::goldLight);
    gold.setColorAt(1, AppColors::gold);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gold);
    // Qt hands a shaded fill of 96 spans or more to a pool of threads and waits for them; the mark
    // is about 130, and starting the pool (and waking another processor) could cost the console's
    // first paint more than the whole fill. Whole-pixel bands of rows keep each fill on this
    // thread and give the same pixels; under any other transformation the mark is filled at once.
    const QTransform& t = painter.transform();
    if (t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
        constexpr int kBand = 16;
        for (int y = int(std::floor(rect.top())); y < rect.bottom(); y += kBand) {
            painter.save();
            painter.setClipRect(QRect(int(std::floor(rect.left())), y, int(std::ceil(rect.width())) + 1, kBand),
                                Qt::IntersectClip);
            painter.drawRoundedRect(rect, kRadius, kRadius);
            painter.restore();
        }
    } else {
        painter.drawRoundedRect(rect, kRadius, kRadius);
    }
    painter.restore();
    Icons::paint(painter, rect, Icon::brand, 0.5 * rect.width(), AppColors::onGold);
}

void CCBrandMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}

CCWordmark::CCWordmark(qreal fontSize, QWidget* parent) : QWidget(parent), m_fontSize(fontSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(kName);
}

QSize CCWordmark::sizeFor(qreal fontSize)
{
    const QSizeF s = CCPaint::textSize(kName, wordmarkStyle(fontSize));
    return QSize(int(std::ceil(s.width())) + 1, int(std::ceil(s.height())));
}

void CCWordmark::paint(QPainter& painter, const QRectF& rect, qreal fontSize)
{
    // One line, two spans: the first three letters in ink, the last three in gold.
    const TextStyle style = wordmarkStyle(fontSize);
    QTextLayout layout(kName, style.font());
    QTextCharFormat goldSpan;
    goldSpan.setForeground(AppColors::gold);
    layout.setFormats({QTextLayout::FormatRange{3, int(kName.size()) - 3, goldSpan}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rect.width());
    const qreal glyphs = line.ascent() + line.descent();
    line.setPosition(QPointF(0, (style.lineBox() - glyphs) * (line.ascent() / glyphs)));
    layout.endLayout();
    painter.save();
    painter.setPen(AppColors::ink);
    layout.draw(&painter, QPointF(rect.left(), rect.top() + (rect.height() - style.lineBox()) / 2));
    painter.restore();
}

void CCWordmark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_fontSize);
}
