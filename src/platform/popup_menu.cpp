/*
 * Shows a menu whose answer arrives through a future and which deletes itself afterwards. Choosing
 * an item, closing the menu and destroying it all resolve the same deferred, and the first to do
 * so decides the answer. The items are ordinary QMenu actions carrying their value as data, while
 * painting is done here so that a row can have its own text colour.
 */
#include "platform/popup_menu.h"

#include "platform/plain_text.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <QTimer>

namespace {
const char* const kColorProperty = "ccItemColor";
}

PopupMenu::PopupMenu(QWidget* parent, const QList<MenuItem>& items) : QMenu(parent)
{
    for (const MenuItem& item : items) addItem(item);
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        // Runs before the delayed close below, so the chosen value is in place when that one
        // offers an empty answer.
        m_result.resolve(action->data());
        if (isVisible()) hide();
        deleteLater();
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        // A chosen item is reported after the menu starts hiding, so wait a turn before calling
        // it a close without a choice.
        QTimer::singleShot(0, this, [this] {
            m_result.resolve(std::nullopt);
            deleteLater();
        });
    });
}

// Covers a menu destroyed while still open, for instance along with its parent: whoever waits on
// the future still gets an answer.
PopupMenu::~PopupMenu() { m_result.resolve(std::nullopt); }

QAction* PopupMenu::addItem(const MenuItem& item)
{
    QAction* action = addAction(item.icon, withoutMnemonic(item.label));
    action->setData(item.value);
    action->setEnabled(item.enabled);
    // Stored only when valid, so paintEvent can take the property's presence as the sign of an own
    // colour.
    if (item.color.isValid()) action->setProperty(kColorProperty, item.color);
    return action;
}

// QMenu's own painting is not called, so panel, rows and frame must all be drawn here; the row
// rectangles still come from QMenu's layout.
void PopupMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The panel and frame as the style draws them (a style sheet's rounded cream box).
    QStyleOptionMenuItem panel;
    panel.initFrom(this);
    panel.state = QStyle::State_None;
    panel.checkType = QStyleOptionMenuItem::NotCheckable;
    panel.maxIconWidth = 0;
    panel.reservedShortcutWidth = 0;
    style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &p, this);

    const QList<QAction*> items = actions();
    // One icon anywhere indents every label, which keeps the texts in one column.
    const bool anyIcon = std::any_of(items.begin(), items.end(), [](QAction* a) { return !a->icon().isNull(); });
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    p.setRenderHint(QPainter::Antialiasing);
    for (QAction* action : items) {
        if (!action->isVisible()) continue;
        const QRect box = actionGeometry(action);
        if (action->isSeparator()) {
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(box.left() + kItemPadding, box.center().y(), box.right() - kItemPadding, box.center().y());
            continue;
        }
        if (action == activeAction() && action->isEnabled()) {
            QColor glow = palette().color(QPalette::Highlight);
            glow.setAlpha(0x24);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawRoundedRect(QRectF(box).adjusted(4, 1, -4, -1), 8, 8);
        }
        const QVariant own = action->property(kColorProperty);
        // The disabled tone wins over an item's own colour, so a coloured item still looks
        // unavailable.
        const QColor ink = !action->isEnabled() ? palette().color(QPalette::Disabled, QPalette::WindowText)
                           : own.isValid()      ? own.value<QColor>()
                                                : palette().color(QPalette::WindowText);
        QRect text = box.adjusted(kItemPadding, 0, -kItemPadding, 0);
        if (anyIcon) {
            const QRect slot(text.left(), box.center().y() - iconSize / 2, iconSize, iconSize);
            action->icon().paint(&p, slot, Qt::AlignCenter, action->isEnabled() ? QIcon::Normal : QIcon::Disabled);
            // QRect::right() is the last pixel inside, hence the 1: a 16 pixel icon at 10 ends at
            // 25 and the text starts at 34, a gap of 8.
            text.setLeft(slot.right() + 1 + 8);
        }
        p.setPen(ink);
        p.setFont(action->font().resolve(font()));
        // Hiding mnemonics turns the doubled "&&" from addItem back into one: "R&D" is stored as
        // "R&&D" and drawn as "R&D".
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine | Qt::TextHideMnemonic,
                   action->text());
    }

    // Drawn last, so the border lies over the row highlights.
    QStyleOptionFrame frame;
    frame.rect = rect();
    frame.palette = palette();
    frame.state = QStyle::State_None;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    frame.midLineWidth = 0;
    style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, this);
}

QFuture<std::optional<QVariant>> PopupMenu::popupAt(const QPoint& globalPos)
{
    popup(globalPos);
    return m_result.future();
}

QFuture<std::optional<QVariant>> PopupMenu::open(QWidget* parent, const QList<MenuItem>& items, const QPoint& globalPos)
{
    // The caller holds only the future; the menu frees itself after a choice or a close.
    return (new PopupMenu(parent, items))->popupAt(globalPos);
}
