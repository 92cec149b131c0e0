/*
 * Draws and arranges a selectable row with a leading widget, a title with an optional badge, a
 * second line and a tick box, along with a simpler select-all row. Height, geometry and painting
 * are static functions of their arguments, so the tile uses them for itself and the check list's
 * delegate uses them without a widget. Everything the tile shows passes through setOptions(),
 * which takes over child widgets, starts the selection animation, fixes the height and then places
 * the children. A click changes nothing by itself: it restores the checked state and calls onTap,
 * and the owner answers with new options.
 */
#include "widgets/cc_checkable_list_tile.h"

#include "theme/app_type.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_check.h"
#include "widgets/cc_common.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tween.h"

#include <QPainter>
#include <QTimer>

namespace {

// The border and insets add up to 13 pixels on the left and right and 12 above and below the
// content. heightFor() and layout() must both use them, or the content would not fit the height.
constexpr qreal border = 1;
constexpr qreal insetX = 12;
constexpr qreal insetY = 11;
constexpr qreal spacing = 12;
constexpr qreal checkSize = 24;
constexpr qreal badgeGap = 6;
constexpr qreal subtitleGap = 2;

TextStyle subtitleStyle(bool mono) { return mono ? AppType::mono() : AppType::caption(); }

// A set subtitle counts even when its text is empty, which lets a caller ask for the two-line
// height without having the text.
qreal textBlockHeight(const CCCheckableListTile::Options& options)
{
    qreal height = AppType::titleMd().lineBox();
    if (options.subtitle) height += subtitleGap + subtitleStyle(options.monoSubtitle).lineBox();
    return height;
}


// Reflects r about the middle of within and keeps its size: 10 to 30 inside 0 to 100 becomes 70 to
// 90. The vertical position does not change.
QRectF mirrored(const QRectF& r, const QRectF& within)
{
    return {within.left() + within.right() - r.right(), r.top(), r.width(), r.height()};
}

// The row passes every click to its own box.
void passClicks(QWidget* widget)
{
    if (widget) widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace

// ---- CCCheckableListTile

CCCheckableListTile::CCCheckableListTile(Options options, QWidget* parent)
    : QAbstractButton(parent),
      _check(new CCCheck({options.selected, options.accent, checkSize}, this)),
      _selection(new CCTween(options.selected ? 1 : 0, durationMs, CCTween::easeOutCubic(), this))
{
    // The tween was created at the initial selection, so the setOptions() call below aims it at
    // the value it already has.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCheckable(true);
    passClicks(_check);
    connect(_selection, &CCTween::changed, this, &CCCheckableListTile::redraw);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // QAbstractButton has already flipped the checked state when clicked is emitted. It is set
        // back to the options before onTap runs, so the callback sees the state that is shown.
        setChecked(m_options.selected);  // the screen decides what the row shows
        if (m_options.onTap) m_options.onTap();
    });
    setOptions(std::move(options));

    // The entrance draws the row through an effect of its own; the selection glow joins once the
    // entrance is over (it would stand there, in full, before the row has faded in).
    ccEntrance(this, this, m_options.index);
    // A widget holds a single graphics effect, so its presence tells whether an entrance is
    // running. The zero timer puts the glow off until the effect's destructor has finished and
    // control is back in the event loop.
    if (QGraphicsEffect* entrance = graphicsEffect()) {
        connect(entrance, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { installGlow(); }); });
    } else {
        installGlow();
    }
}

void CCCheckableListTile::installGlow()
{
    // Keeps a second call from attaching another glow.
    if (_shadow) return;
    const BoxShadow glow = AppColors::selectionGlow(m_options.accent);
    // The reach is fixed here from the current accent, while the callback reads the accent, the
    // box and the animated selection at each painting. Later options therefore show without
    // attaching the layer again.
    _shadow = CCShadowLayer::attach(this, CCPaint::shadowReach(glow), [this](QPainter& p) {
        paintGlow(p, currentLayout().box, m_options.accent, _selection->value());
    });
}

namespace {
CCCheckableListTile::Options contactOptions(const CCCheckableListTile::ContactOptions& c, QWidget* avatar)
{
    // The values are matched by position, so their order must follow the fields of Options. The
    // true marks the second line as monospaced.
    return {avatar, c.name, c.phone, true, c.titleTrailing, c.selected, AppColors::gold, c.onTap, c.index};
}

CCCheckableListTile::Options groupOptions(const CCCheckableListTile::GroupOptions& g, QWidget* avatar)
{
    // Groups have neither a second line nor a title badge, so the tile gets the single-line
    // height.
    return {avatar, g.name, std::nullopt, false, nullptr, g.selected, AppColors::green, g.onTap, g.index};
}
}  // namespace

CCCheckableListTile* CCCheckableListTile::contact(ContactOptions options, QWidget* parent)
{
    // The avatar starts without a parent. adopt() makes it a child of the tile, which then owns
    // it.
    auto* avatar = new CCAvatar({options.name, options.tone, 44, {}});
    auto* tile = new CCCheckableListTile(contactOptions(options, avatar), parent);
    if (!options.key.isEmpty()) tile->setObjectName(options.key);
    return tile;
}

CCCheckableListTile* CCCheckableListTile::group(GroupOptions options, QWidget* parent)
{
    return new CCCheckableListTile(groupOptions(options, new CCGroupAvatar(44)), parent);
}

void CCCheckableListTile::setContact(ContactOptions options)
{
    auto* avatar = qobject_cast<CCAvatar*>(_leading.data());
    // An existing avatar is updated in place, and adopt() sees the same pointer and leaves it
    // alone. Any other leading widget is replaced by a new avatar and deleted.
    if (avatar) avatar->setOptions({options.name, options.tone, 44, {}});
    else avatar = new CCAvatar({options.name, options.tone, 44, {}});
    // An empty key leaves the earlier object name standing.
    if (!options.key.isEmpty()) setObjectName(options.key);
    setOptions(contactOptions(options, avatar));
}

void CCCheckableListTile::setGroup(GroupOptions options)
{
    // A group avatar takes no data from the options, so an existing one is handed back as it is.
    QWidget* avatar = qobject_cast<CCGroupAvatar*>(_leading.data());
    if (!avatar) avatar = new CCGroupAvatar(44);
    setOptions(groupOptions(options, avatar));
}

// The order matters: children are adopted first because the height depends on the leading widget's
// size, and they are placed last because the layout reads the tile's new height.
void CCCheckableListTile::setOptions(Options options)
{
    m_options = std::move(options);
    adopt(_leading, m_options.leading);
    adopt(_trailing, m_options.titleTrailing);
    _check->setOptions({m_options.selected, m_options.accent, checkSize});
    // The fill, edge and glow follow this tween, while the checked state below changes at once.
    _selection->animateTo(m_options.selected ? 1 : 0);
    setChecked(m_options.selected);
    setAccessibleName(m_options.title);
    setAccessibleDescription(m_options.subtitle.value_or(QString()));
    setFixedHeight(int(std::ceil(heightFor(_leading ? QSizeF(_leading->size()) : QSizeF(), m_options))));
    // Called directly because an unchanged height brings no resize event, though a new title or
    // badge can still move the children.
    placeChildren();
    redraw();
}

// Puts a widget into a slot and takes ownership of it. Passing null empties the slot, and passing
// the widget already there does nothing, so unchanged children survive a setOptions() call.
void CCCheckableListTile::adopt(QPointer<QWidget>& slot, QWidget* widget)
{
    if (slot == widget) return;
    // Deletion waits for the event loop, since the old widget may still be in the middle of
    // handling an event.
    if (slot) slot->deleteLater();
    slot = widget;
    if (!widget) return;
    widget->setParent(this);
    passClicks(widget);
    // setParent() hides a widget, so it has to be shown again.
    widget->show();
}

qreal CCCheckableListTile::shownSelection() const { return _selection->value(); }

qreal CCCheckableListTile::heightFor(const QSizeF& leading, const Options& options)
{
    // The tallest of the three decides. A 44 pixel avatar beside a lower text block gives 44 + 24
    // + gap, where the gap is the empty strip under the box that separates it from the next row.
    const qreal content = std::max({leading.height(), textBlockHeight(options), checkSize});
    return content + 2 * (border + insetY) + gap;
}

// The size includes the gap under the box. Everything is placed left to right first and then
// mirrored for a right-to-left row, while the title's own direction is settled separately inside
// the text block.
CCCheckableListTile::Layout CCCheckableListTile::layout(const QSizeF& size, const QSizeF& leading,
                                                        const QSizeF& trailing, const Options& options,
                                                        Qt::LayoutDirection ambient)
{
    Layout out;
    out.box = QRectF(0, 0, size.width(), std::max<qreal>(0, size.height() - gap));
    const QRectF inner = out.box.adjusted(border + insetX, border + insetY, -(border + insetX), -(border + insetY));
    const qreal cy = inner.center().y();

    // The row in the ambient direction: leading, 12, text block, 12, tick box.
    out.leading = QRectF(inner.left(), cy - leading.height() / 2, leading.width(), leading.height());
    // For a width of 300 and a 44 pixel leading widget, the inner area runs from 13 to 287, the
    // leading from 13 to 57, the text from 69 to 251 and the box from 263 to 287.
    out.check = QRectF(inner.right() - checkSize, cy - checkSize / 2, checkSize, checkSize);
    const qreal textLeft = out.leading.right() + (leading.width() > 0 ? spacing : 0);
    const qreal blockHeight = textBlockHeight(options);
    out.text = QRectF(textLeft, cy - blockHeight / 2, std::max<qreal>(0, out.check.left() - spacing - textLeft),
                      blockHeight);
    // Mirroring inside the inner area keeps the margins. In the same example the leading moves to
    // 243 to 287, the box to 13 to 37 and the text to 49 to 231.
    if (ambient == Qt::RightToLeft) {
        out.leading = mirrored(out.leading, inner);
        out.check = mirrored(out.check, inner);
        out.text = mirrored(out.text, inner);
    }

    // The text block follows its title's script, never the row.
    const bool rtl = ccIsRtl(options.title);
    const TextStyle title = AppType::titleMd();
    const qreal titleLine = title.lineBox();
    // The badge keeps its full width and a long title gives way. With 182 pixels of text and a 50
    // pixel badge, the title gets at most 182 - 56 = 126, and the badge ends exactly at the text's
    // edge.
    const qreal badge = trailing.width() > 0 ? badgeGap + trailing.width() : 0;
    const qreal titleWidth =
        std::min(CCPaint::textSize(options.title, title).width(), std::max<qreal>(0, out.text.width() - badge));
    out.title = QRectF(rtl ? out.text.right() - titleWidth : out.text.left(), out.text.top(), titleWidth, titleLine);
    const qreal badgeTop = out.title.center().y() - trailing.height() / 2;
    // The badge follows the end of the title in its reading direction, so it stands to the left of
    // a right-to-left title.
    out.trailing = rtl ? QRectF(out.title.left() - badgeGap - trailing.width(), badgeTop, trailing.width(),
                                trailing.height())
                       : QRectF(out.title.right() + badgeGap, badgeTop, trailing.width(), trailing.height());
    // The second line may use the whole text width, because the badge shares a line with the title
    // alone.
    if (options.subtitle)
        out.subtitle = QRectF(out.text.left(), out.text.top() + titleLine + subtitleGap, out.text.width(),
                              subtitleStyle(options.monoSubtitle).lineBox());
    return out;
}

CCCheckableListTile::Layout CCCheckableListTile::currentLayout() const
{
    // The leading widget keeps its own size and is just moved, so size() is right for it. The
    // trailing widget is resized from this layout, so its wish is read from sizeHint() and not
    // from a size set earlier.
    return layout(QSizeF(size()), _leading ? QSizeF(_leading->size()) : QSizeF(),
                  _trailing ? QSizeF(_trailing->sizeHint()) : QSizeF(), m_options, layoutDirection());
}

void CCCheckableListTile::placeChildren()
{
    const Layout geometry = currentLayout();
    if (_leading) _leading->move(geometry.leading.topLeft().toPoint());
    if (_trailing) _trailing->setGeometry(geometry.trailing.toRect());
    _check->move(geometry.check.topLeft().toPoint());
}

// The glow's alpha is scaled by the selection: at 0.5 an alpha of 0.4 becomes 0.2. At 0 or below
// nothing is drawn.
void CCCheckableListTile::paintGlow(QPainter& painter, const QRectF& box, const QColor& accent, qreal selection)
{
    const qreal amount = std::clamp<qreal>(selection, 0, 1);
    if (amount <= 0) return;
    BoxShadow glow = AppColors::selectionGlow(accent);
    glow.color.setAlphaF(glow.color.alphaF() * amount);
    CCPaint::boxShadow(painter, box, radius, glow);
}

// Paints the box and the texts. The leading widget, badge and tick box are left to the caller:
// child widgets in the tile, separate paint calls in the list delegate.
void CCCheckableListTile::paint(QPainter& painter, const Layout& geometry, const Options& options, qreal selection)
{
    const qreal amount = std::clamp<qreal>(selection, 0, 1);
    const QColor fill = AppColors::mix(AppColors::panel, AppColors::withOpacity(options.accent, 0.14), amount);
    const QColor edge = AppColors::mix(AppColors::hairline, AppColors::withOpacity(options.accent, 0.53), amount);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, border));
    painter.setBrush(fill);
    const qreal half = border / 2;
    // The pen is centred on the path, so the path moves in by half its width and the radius
    // shrinks by the same amount. The outer edge then matches the box and its radius.
    painter.drawRoundedRect(geometry.box.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.restore();

    const Qt::LayoutDirection block = ccDirOf(options.title);
    const TextStyle title = AppType::titleMd();
    // The extra pixel keeps a title that fits its measured width exactly from being shortened
    // through rounding.
    CCPaint::text(painter, geometry.title.adjusted(0, 0, 1, 0), ccElide(title, options.title, geometry.title.width() + 1),
                  title, Qt::AlignLeading, block);
    if (options.subtitle) {
        const TextStyle style = subtitleStyle(options.monoSubtitle);
        // A phone number reads left to right even in a right-to-left block (it stands at the block's start).
        const Qt::LayoutDirection direction = options.monoSubtitle ? Qt::LeftToRight : block;
        const Qt::Alignment side = block == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // AlignAbsolute keeps Qt from swapping left and right for the text direction. A
        // left-to-right number can then stand at the right edge under a right-to-left title.
        CCPaint::text(painter, geometry.subtitle, ccElide(style, *options.subtitle, geometry.subtitle.width()), style,
                      side | Qt::AlignAbsolute, direction);
    }
}

QSize CCCheckableListTile::sizeHint() const
{
    return {320, int(std::ceil(heightFor(_leading ? QSizeF(_leading->size()) : QSizeF(), m_options)))};
}

// A minimum width of 0 lets a layout narrow the tile below the preferred 320, and the texts are
// then elided.
QSize CCCheckableListTile::minimumSizeHint() const { return {0, sizeHint().height()}; }

// The gap under the box belongs to the widget but not to the button, so a click between two tiles
// presses neither.
bool CCCheckableListTile::hitButton(const QPoint& pos) const { return currentLayout().box.contains(pos); }

void CCCheckableListTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, currentLayout(), m_options, _selection->value());
}

void CCCheckableListTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The tick box stands at the far end of the row, so a new width moves it even when the height
    // stays the same.
    placeChildren();
}

// ---- CCSelectAllRow

namespace {
constexpr qreal rowPad = 4;
constexpr qreal labelGap = 10;
TextStyle selectAllLabel() { return AppType::body().withWeight(600).withColor(AppColors::inkSoft); }
}  // namespace

CCSelectAllRow::CCSelectAllRow(Options options, QWidget* parent)
    : QAbstractButton(parent), _check(new CCCheck({}, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The 24 pixel box with 4 above and below makes the row 32 high.
    setFixedHeight(int(checkSize + 2 * rowPad));
    setCheckable(true);
    passClicks(_check);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The click has already flipped the checked state. It is worked out again from the counts,
        // so the row stays as it was until the owner passes new counts.
        setChecked(ticked(m_options.selectedCount, m_options.total));
        if (m_options.onTap) m_options.onTap();
    });
    setOptions(std::move(options));
}

void CCSelectAllRow::setOptions(Options options)
{
    m_options = std::move(options);
    const bool on = ticked(m_options.selectedCount, m_options.total);
    _check->setOptions({on, m_options.accent, checkSize});
    setChecked(on);
    setAccessibleName(m_options.label);
    setAccessibleDescription(countText(m_options.selectedCount, m_options.total));
    // The label and the count are painted here and not held by child widgets, so new values need a
    // repaint.
    update();
}

// An empty list is not ticked: 0 of 0 gives false, 3 of 3 gives true and 2 of 3 gives false.
bool CCSelectAllRow::ticked(int selectedCount, int total) { return total >= 1 && selectedCount >= total; }

QString CCSelectAllRow::countText(int selectedCount, int total)
{
    return QString::number(selectedCount) + QStringLiteral(" of ") + QString::number(total);
}

QSize CCSelectAllRow::sizeHint() const
{
    const qreal label = CCPaint::textSize(m_options.label, selectAllLabel()).width();
    const qreal count =
        CCPaint::textSize(countText(m_options.selectedCount, m_options.total), AppType::caption()).width();
    // The preferred width leaves 16 pixels between label and count. paintEvent() accepts as little
    // as 8 before it elides the label.
    return {int(std::ceil(checkSize + labelGap + label + 16 + count)), int(checkSize + 2 * rowPad)};
}

void CCSelectAllRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const QRectF box(0, rowPad, checkSize, checkSize);
    const QRectF row(rect());
    // In a right-to-left row 200 wide, the box at 0 to 24 moves to 176 to 200.
    _check->move((layoutDirection() == Qt::RightToLeft ? mirrored(box, row) : box).topLeft().toPoint());
}

void CCSelectAllRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF row(rect());
    const QString count = countText(m_options.selectedCount, m_options.total);
    const TextStyle caption = AppType::caption();
    const TextStyle label = selectAllLabel();
    const qreal countWidth = CCPaint::textSize(count, caption).width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The boxes below are worked out left to right and mirrored at the moment of drawing, so one
    // set of numbers serves both directions.
    auto visual = [&](const QRectF& r) { return rtl ? mirrored(r, row) : r; };
    const qreal labelLeft = checkSize + labelGap;
    // The count keeps its full width and the label takes the rest. With a row of 300 and a count
    // of 40, the label gets 300 - 34 - 40 - 8 = 218, from 34 to 252, and the count starts at 260.
    // In a very narrow row the width stops at 0.
    const qreal labelWidth = std::max<qreal>(0, row.width() - labelLeft - countWidth - 8);
    const QRectF labelBox(labelLeft, rowPad, labelWidth, checkSize);
    const QRectF countBox(row.width() - countWidth, rowPad, countWidth, checkSize);
    CCPaint::text(p, visual(labelBox), ccElide(label, m_options.label, labelWidth), label, Qt::AlignLeading,
                  layoutDirection());
    CCPaint::text(p, visual(countBox), count, caption, Qt::AlignLeading, layoutDirection());
}
