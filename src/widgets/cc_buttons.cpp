/*
 * Implements three gold buttons on a shared base that runs the stored action on a click, limits
 * clicks to the rounded box and keeps a shadow layer. A button's setOptions stores the values,
 * passes the callback to the base and asks for a repaint; paintEvent then hands those values with
 * the hover and pressed state to a static paint function. The primary button alone has an inactive
 * look, and turns its shadow off with it. The floating button and the compose bar set their shadow
 * once and register with the overlay host.
 */
#include "widgets/cc_buttons.h"

#include "platform/overlay_host.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"

#include <QPainter>
#include <QStyle>

namespace {

const BoxShadow primaryShadow{AppColors::goldSplash, 18, -8, {0, 6}};
const BoxShadow fabShadow{QColor::fromRgba(0x33D2A23C), 20, -8, {0, 8}};
const BoxShadow composeShadow{AppColors::goldSplash, 22, -10, {0, 8}};

QPainterPath roundedBox(const QRectF& box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

void fillGold(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ccGoldGradient(box));
    painter.drawRoundedRect(box, radius, radius);
    painter.restore();
}

}  // namespace

CCGoldButton::CCGoldButton(QWidget* parent) : QAbstractButton(parent)
{
    // Makes Qt repaint when the pointer enters or leaves, which is when hovered() changes what is
    // painted.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action is looked up at click time, so setAction needs no new connection. Calling an
        // empty std::function would throw, hence the test.
        if (m_action) m_action();
    });
}

// The first call creates the layer and later calls reuse it. Its painter reads the members at
// paint time, so they are stored first and a change needs only a new reach and a refresh. Call it
// even for a button without a shadow, since the radius also shapes the clickable area; the reach
// is then 0 and nothing is drawn.
void CCGoldButton::setShadow(std::optional<BoxShadow> shadow, qreal radius)
{
    m_shadow = std::move(shadow);
    m_radius = radius;
    const qreal reach = m_shadow ? CCPaint::shadowReach(*m_shadow) : 0;
    if (!m_layer) {
        m_layer = CCShadowLayer::attach(this, reach, [this](QPainter& p) {
            if (m_shadow) CCPaint::boxShadow(p, QRectF(rect()), m_radius, *m_shadow);
        });
    }
    m_layer->setReach(reach);
    m_layer->refresh();
}

// Clicks in the cut-off corners do not count: with radius 16 the point (0, 0) lies about 22.6 px
// from the corner's centre and is outside.
bool CCGoldButton::hitButton(const QPoint& pos) const { return roundedBox(QRectF(rect()), m_radius).contains(pos); }

bool CCGoldButton::hovered() const { return underMouse() && isEnabled(); }

// ---- CCPrimaryButton

CCPrimaryButton::CCPrimaryButton(Options options, QWidget* parent) : CCGoldButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setOptions(std::move(options));
}

void CCPrimaryButton::setOptions(Options options)
{
    // Compared before the new options are moved in; afterwards both labels would be the same and
    // the old width would stay cached.
    if (options.label != m_options.label) m_labelWidth = -1;
    m_options = std::move(options);
    const bool on = active(m_options);
    setAccessibleName(m_options.label);
    // Announced as enabled exactly when a tap would do something; a disabled button takes no click.
    setEnabled(on);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAction(m_options.onPressed);
    // An inactive button loses its shadow but still passes the radius.
    setShadow(on ? std::optional(primaryShadow) : std::nullopt, radius);
    setFixedHeight(int(std::ceil(m_options.height)));
    updateGeometry();
    update();
}

QSize CCPrimaryButton::sizeHint() const
{
    // Asked at every layout of the window; shaping the caption each time would cost more than it.
    if (m_labelWidth < 0) m_labelWidth = CCPaint::textSize(m_options.label, AppType::buttonLg()).width();
    // 48 px of room around the caption, and 26 px for each glyph: 18 for the glyph and 8 for its
    // gap, as in paint(). A 100 px caption with icon and arrow asks for 200 px.
    qreal width = m_labelWidth + 48;
    if (m_options.icon) width += 26;
    if (m_options.trailingArrow) width += 26;
    return {int(std::ceil(width)), int(std::ceil(m_options.height))};
}

// The width may shrink to nothing because paint() shortens the caption to the room left.
QSize CCPrimaryButton::minimumSizeHint() const { return {0, int(std::ceil(m_options.height))}; }

// Centres icon, caption and arrow as one group. In a 300 px box with an icon and a 100 px caption
// the group is 126 px wide and starts at 87, with the text at 113. Hover and press feedback is
// drawn last, over the content, and only when active.
void CCPrimaryButton::paint(QPainter& painter, const QRectF& box, const Options& options, bool hovered, bool pressed)
{
    const bool on = active(options);
    if (on) {
        fillGold(painter, box, radius);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::sunken);
        painter.drawRoundedRect(box, radius, radius);
        painter.restore();
    }

    const QColor ink = on ? AppColors::onGold : AppColors::faint;
    const TextStyle caption = AppType::buttonLg().withColor(ink);
    const qreal lead = options.icon ? 18 + 8 : 0;
    const qreal trail = options.trailingArrow ? 8 + 18 : 0;
    const QString text = ccElide(caption, options.label, box.width() - lead - trail);
    // Measured after shortening, so the group is centred on the text really drawn.
    const qreal textWidth = CCPaint::textSize(text, caption).width();
    qreal x = box.center().x() - (lead + textWidth + trail) / 2;
    const qreal cy = box.center().y();
    if (options.icon) {
        Icons::paint(painter, QRectF(x, cy - 9, 18, 18), *options.icon, 18, ink);
        x += lead;
    }
    CCPaint::text(painter, QRectF(x, cy - caption.lineBox() / 2, textWidth, caption.lineBox()), text, caption);
    x += textWidth;
    if (options.trailingArrow) Icons::paint(painter, QRectF(x + 8, cy - 9, 18, 18), Icon::forward, 18, ink);
    if (on) ccPaintInk(painter, roundedBox(box, radius), hovered, pressed);
}

void CCPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_options, hovered(), isDown());
}


// ---- CCFab

CCFab::CCFab(Options options, QWidget* parent) : CCGoldButton(parent)
{
    setFixedSize(sizeHint());
    // It floats over the page's bottom: a snack bar stands above it, never on it.
    OverlayHost::keepSnackBarsAbove(this);
    setShadow(fabShadow, radius);
    setOptions(std::move(options));
}

// Only the action and the announced name change here. Without a callback the button stays enabled
// and gold, and a click does nothing.
void CCFab::setOptions(Options options)
{
    m_options = std::move(options);
    setAccessibleName(m_options.label);
    setAction(m_options.onPressed);
    update();
}

// On a 400 px wide page with side 20 the button stands at x = 324, or at 20 when the layout runs
// right to left; bottom 600 gives y = 544. The position is computed once, so call it again when
// the page's size or direction changes. Without a parent it does nothing.
void CCFab::placeInCorner(int side, int bottom)
{
    const QWidget* page = parentWidget();
    if (!page) return;
    const QSize s = sizeHint();
    const int x = page->layoutDirection() == Qt::RightToLeft ? side : page->width() - side - s.width();
    setGeometry(x, bottom - s.height(), s.width(), s.height());
    raise();
}

void CCFab::paint(QPainter& painter, const QRectF& box, bool hovered, bool pressed)
{
    fillGold(painter, box, radius);
    Icons::paint(painter, box, Icon::create, 24, AppColors::onGold);
    ccPaintInk(painter, roundedBox(box, radius), hovered, pressed);
}

void CCFab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), hovered(), isDown());
}


// ---- CCComposeBar

namespace {
constexpr qreal composeInsetX = 18;
constexpr qreal composeInsetY = 14;
constexpr qreal composeTile = 40;
}  // namespace

CCComposeBar::CCComposeBar(Options options, QWidget* parent) : CCGoldButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    OverlayHost::keepSnackBarsAbove(this);
    // Can be fixed before the options arrive, because the hinted height counts both text lines
    // whatever they say.
    setFixedHeight(sizeHint().height());
    setShadow(composeShadow, radius);
    setOptions(std::move(options));
}

void CCComposeBar::setOptions(Options options)
{
    m_options = std::move(options);
    const QString sub = _sub();
    setAccessibleName(m_options.label);
    setAccessibleDescription(sub);
    setAction(m_options.onTap);
    updateGeometry();
    update();
}

// A count of zero or less is left out together with its separator: 0 and 3 give "3 groups".
QString CCComposeBar::summary(int contactCount, int groupCount)
{
    QStringList parts;
    if (contactCount > 0)
        parts << QString::number(contactCount) + QStringLiteral(" contact") + (contactCount == 1 ? "" : "s");
    if (groupCount > 0)
        parts << QString::number(groupCount) + QStringLiteral(" group") + (groupCount == 1 ? "" : "s");
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The extra 12 px keep the text clear of the tile: a 150 px text asks for 238 px, and paint() then
// has 162 px for it. The height is at least 28 + 40 = 68, and the summary line is counted even
// when empty so the bar does not jump.
QSize CCComposeBar::sizeHint() const
{
    const TextStyle title = AppType::buttonLg();
    const TextStyle sub = AppType::caption();
    const qreal textWidth = std::max(CCPaint::textSize(m_options.label, title).width(), CCPaint::textSize(_sub(), sub).width());
    const qreal column = title.lineBox() + 1 + sub.lineBox();
    const qreal height = 2 * composeInsetY + std::max(composeTile, column);
    return {int(std::ceil(textWidth + composeTile + 2 * composeInsetX + 12)), int(std::ceil(height))};
}

QSize CCComposeBar::minimumSizeHint() const { return {int(composeTile + 2 * composeInsetX), sizeHint().height()}; }

void CCComposeBar::paint(QPainter& painter, const QRectF& box, const Options& options, Qt::LayoutDirection direction,
                         bool hovered, bool pressed)
{
    fillGold(painter, box, radius);
    const QRectF inner = box.adjusted(composeInsetX, composeInsetY, -composeInsetX, -composeInsetY);
    // Boxes are laid out left to right and mirrored within the inner box when needed. With an
    // inner box from 18 to 218, the tile at 178 to 218 lands at 18 to 58. A new element has to go
    // through this too, or it stays on the wrong side in a right-to-left layout.
    auto visual = [&](const QRectF& logical) {
        if (direction == Qt::LeftToRight) return logical;
        return QRectF(inner.left() + inner.right() - logical.right(), logical.top(), logical.width(),
                      logical.height());
    };

    const QRectF tile(inner.right() - composeTile, inner.center().y() - composeTile / 2, composeTile, composeTile);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::onGold, 0.12));
    painter.drawRoundedRect(visual(tile), 13, 13);
    painter.restore();
    Icons::paint(painter, visual(tile), Icon::bulk, 20, AppColors::onGold);

    const TextStyle title = AppType::buttonLg().withColor(AppColors::onGold);
    const TextStyle caption = AppType::caption().withColor(AppColors::withOpacity(AppColors::onGold, 0.75));
    const QString sub = summary(options.contactCount, options.groupCount);
    const qreal width = inner.width() - composeTile;
    // Without a summary the column is the title alone, which is then centred vertically.
    const qreal column = title.lineBox() + (sub.isEmpty() ? 0 : 1 + caption.lineBox());
    const qreal top = inner.center().y() - column / 2;
    const QRectF titleBox(inner.left(), top, width, title.lineBox());
    CCPaint::text(painter, visual(titleBox), ccElide(title, options.label, width), title, Qt::AlignLeft, direction);
    if (!sub.isEmpty()) {
        const QRectF subBox(inner.left(), top + title.lineBox() + 1, width, caption.lineBox());
        CCPaint::text(painter, visual(subBox), ccElide(caption, sub, width), caption, Qt::AlignLeft, direction);
    }
    ccPaintInk(painter, roundedBox(box, radius), hovered, pressed);
}

void CCComposeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_options, layoutDirection(), hovered(), isDown());
}
