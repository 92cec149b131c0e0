/*
 * Measuring and placing share one static routine, arrange, which turns a list of sizes and a width
 * into rectangles. heightForWidth and sizeHint reach it through layoutHeight and keep only the
 * lowest edge, while setGeometry hands the rectangles to the items. Both take their sizes from
 * visibleSizes and subtract the same margins, so the height promised for a width is the height the
 * rows then fill.
 */
#include "platform/flow_layout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items until takeAt hands one to the caller; the widgets they stand for
    // belong to their parent widget.
    qDeleteAll(m_items);
    m_items.clear();
}

QList<QRect> FlowLayout::arrange(const QList<QSize>& sizes, int width, int horizontalSpacing, int verticalSpacing,
                                 Qt::LayoutDirection direction)
{
    QList<QRect> out;
    out.reserve(sizes.size());
    int x = 0, y = 0, rowStart = 0, rowHeight = 0;
    auto closeRow = [&](int end) {
        // Centre the row's items in its height.
        for (int i = rowStart; i < end; ++i) out[i].moveTop(y + (rowHeight - out[i].height()) / 2);
    };
    for (int i = 0; i < sizes.size(); ++i) {
        const QSize size(std::min(sizes[i].width(), std::max(0, width)), sizes[i].height());
        // An item at the row's start never wraps, so no empty row is opened. With width 120, gap 8
        // and three items 50 wide, the second ends at 108 and stays; the third would run from 116
        // to 166 and starts a new row.
        if (x > 0 && x + size.width() > width) {
            // The row's height is final only now, and closeRow reads y, rowStart and rowHeight, so
            // it must run before they move on.
            closeRow(i);
            y += rowHeight + verticalSpacing;
            x = 0;
            rowHeight = 0;
            rowStart = i;
        }
        out.append(QRect(QPoint(x, y), size));
        x += size.width() + horizontalSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    closeRow(int(sizes.size()));
    // Mirrors within the width: an item over 0 to 49 in a width of 120 moves to 70 to 119.
    if (direction == Qt::RightToLeft)
        for (QRect& r : out) r.moveLeft(width - r.right() - 1);
    return out;
}

// Each change of the items lays the rows out again and tells the layouts above that the height
// for a width has changed (a tile added to a full row starts a new one), as Qt's own layouts do.
void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}
int FlowLayout::count() const { return int(m_items.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }

QList<QSize> FlowLayout::visibleSizes() const
{
    QList<QSize> sizes;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) sizes.append(item->sizeHint());
    return sizes;
}

int FlowLayout::layoutHeight(int width) const
{
    const QMargins m = contentsMargins();
    // No direction is passed, since mirroring changes only x.
    const QList<QRect> places = arrange(visibleSizes(), width - m.left() - m.right(), m_hSpacing, m_vSpacing);
    int bottom = 0;
    for (const QRect& r : places) bottom = std::max(bottom, r.bottom() + 1);
    return bottom + m.top() + m.bottom();
}

int FlowLayout::heightForWidth(int width) const { return layoutHeight(width); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row when there is room for it; the height follows the width given.
    int width = 0;
    for (const QSize& s : visibleSizes()) width += s.width() + m_hSpacing;
    // Takes off the gap after the last item; without items the result stays 0.
    width = std::max(0, width - m_hSpacing);
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, layoutHeight(width)};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    const QList<QRect> places = arrange(visibleSizes(), inner.width(), m_hSpacing, m_vSpacing, direction);
    int next = 0;
    for (QLayoutItem* item : m_items) {
        // Must skip exactly what visibleSizes skips, or next would pair items with the wrong
        // places.
        if (item->isEmpty()) continue;
        item->setGeometry(places[next++].translated(inner.topLeft()));
    }
}
