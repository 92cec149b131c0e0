/*
 * Shows texts as chips in a wrapping list view and turns taps and keys on them into removal
 * requests. setTexts() resets the model and forces a layout, which takes item sizes from the
 * delegate and so from the widths cached in the model; updateGeometries() then fits the view's
 * height to the rows. Hit testing starts from the same item rectangles and the same
 * CCChip::layout() as painting, so the cross answers where it is drawn. A removal is just
 * announced by signal: the chip stays until the owner calls setTexts() again.
 */
#include "widgets/chip_flow_view.h"

#include "theme/app_colors.h"
#include "widgets/painted_rows.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <vector>

// The texts, and each chip's width, measured the first time the layout asks for it.
class ChipFlowView::Model : public QAbstractListModel {
public:
    Model(const CCChip::Options& chip, QObject* parent)
        : QAbstractListModel(parent), m_chip(chip), m_metrics(CCChip::labelStyle(chip, true).font())
    {
    }

    void setTexts(const QStringList& texts)
    {
        beginResetModel();
        m_texts = texts;
        // -1 marks a width not yet measured. The vector must match the texts in length, since
        // chipWidth() indexes it unchecked.
        m_widths.assign(size_t(texts.size()), -1);
        endResetModel();
    }
    const QStringList& texts() const { return m_texts; }

    int chipWidth(int row) const
    {
        int& width = m_widths[size_t(row)];
        // The text's advance is rounded up, so a label 41.2 wide gets 42 and is not short by a
        // fraction.
        if (width < 0) width = int(CCChip::widthFor(m_chip, std::ceil(m_metrics.horizontalAdvance(m_texts.at(row)))));
        return width;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_texts.size());
    }
    // The layout asks for every item's index at each pass: bounds are checked without the default's
    // virtual count calls.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override
    {
        if (column != 0 || parent.isValid() || row < 0 || row >= m_texts.size()) return {};
        return createIndex(row, 0);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_texts.size()) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return m_texts.at(index.row());
        case Qt::AccessibleDescriptionRole: return QStringLiteral("Remove with Delete");
        default: return {};
        }
    }

private:
    CCChip::Options m_chip;
    QFontMetricsF m_metrics;
    QStringList m_texts;
    mutable std::vector<int> m_widths;
};

class ChipFlowView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(ChipFlowView* view) : QStyledItemDelegate(view), m_view(view), m_chip(view->m_options.chip) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int gap = m_view->m_options.spacing;
        // The gap belongs to the item: with a spacing of 6, a chip 80 wide takes 86, and chipIn()
        // cuts the 6 off again.
        return {m_view->m_model->chipWidth(index.row()) + gap, int(CCChip::height) + gap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect box = m_view->chipIn(option.rect);
        // One copy of the options is relabelled for each row painted, so the label must be set
        // before layout() and paint() read it.
        m_chip.label = m_view->m_model->texts().at(index.row());
        painter->save();
        painter->translate(box.topLeft());
        const QSizeF size(box.size());
        CCChip::paint(*painter, CCChip::layout(size, m_chip), m_chip, 0);
        // The chip that Delete would remove, while the keyboard is in the list.
        if (option.state & QStyle::State_HasFocus) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(AppColors::gold, 1.5));
            painter->setBrush(Qt::NoBrush);
            // The inset is half the 1.5 pen, which keeps the ring inside the chip's box.
            painter->drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.75, 0.75, -0.75, -0.75), CCChip::radius,
                                     CCChip::radius);
        }
        painter->restore();
    }

private:
    ChipFlowView* m_view;
    mutable CCChip::Options m_chip;
};

ChipFlowView::ChipFlowView(Options options, QWidget* parent) : QListView(parent), m_options(std::move(options))
{
    // A chip has a cross; the view, not the chip, hears the tap on it.
    m_options.chip.onRemove = [] {};
    // Both callbacks must be settled here, because the model and the delegate below take their own
    // copies of the options.
    m_options.chip.onTap = {};
    m_model = new Model(m_options.chip, this);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(false);
    setSpacing(0);  // the gap is part of each item, on its trailing side and below it
    ccBareListView(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves would arrive only while a button is held, and the cursor would not
    // change over a cross.
    setMouseTracking(true);
    setFixedHeight(0);
}

ChipFlowView::~ChipFlowView() = default;

void ChipFlowView::setTexts(const QStringList& texts)
{
    if (texts == m_model->texts()) return;
    // A press remembered from the old texts could point at another chip's row in the new ones.
    m_pressedCross = -1;
    // A list reloaded after a member went keeps the place the operator was looking at.
    const int at = verticalScrollBar()->value();
    m_model->setTexts(texts);
    // Qt would otherwise put the layout off, and setValue() would be clamped to a scroll range
    // that does not yet fit the new texts.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(at);
}

QStringList ChipFlowView::texts() const { return m_model->texts(); }

QRect ChipFlowView::chipIn(const QRect& item) const
{
    const int gap = m_options.spacing;
    // The trailing side is the left one in a right-to-left layout, so the gap is cut there
    // instead.
    return isRightToLeft() ? item.adjusted(gap, 0, 0, -gap) : item.adjusted(0, 0, -gap, -gap);
}

QRect ChipFlowView::chipRect(int row) const
{
    const QRect item = visualRect(m_model->index(row));
    return item.isEmpty() ? QRect() : chipIn(item);
}

QRect ChipFlowView::removeRect(int row) const
{
    const QRect chip = chipRect(row);
    if (chip.isEmpty()) return {};
    CCChip::Options options = m_options.chip;
    options.label = m_model->texts().at(row);
    // The cross's place is found with this row's label, in the chip's own coordinates, then moved
    // to the viewport's and rounded outwards to whole pixels.
    const QRectF cross = CCChip::layout(QSizeF(chip.size()), options).remove;
    return cross.translated(chip.topLeft()).toAlignedRect();
}

int ChipFlowView::rowsHeight() const
{
    // The last row's gap is not part of what shows.
    return m_model->rowCount() == 0 ? 0 : std::max(0, contentsSize().height() - m_options.spacing);
}

int ChipFlowView::crossAt(const QPoint& point) const
{
    // The item under the point is found first, so the margin added below cannot reach into a
    // neighbouring item.
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return -1;
    // A finger-sized margin around the cross, as the chip widget had.
    return removeRect(index.row()).adjusted(-6, -8, 6, 8).contains(point) ? index.row() : -1;
}

void ChipFlowView::fit()
{
    const int rows = rowsHeight();
    const int shown = std::min(m_options.maxHeight, rows);
    // With a cap of 168, rows of 90 give a height of 90 and rows of 200 give 168 with scrolling. A
    // new height resizes the view and leads back here through updateGeometries(); the comparison
    // ends that round.
    if (height() != shown) setFixedHeight(shown);
    // Rows that fit leave nothing to scroll, not even the last row's gap.
    if (rows <= m_options.maxHeight) verticalScrollBar()->setRange(0, 0);
}

void ChipFlowView::updateGeometries()
{
    // The base class sets the scroll bar's range, so it has to run before fit() overrides it.
    QListView::updateGeometries();
    fit();
}

void ChipFlowView::mousePressEvent(QMouseEvent* event)
{
    m_pressedCross = event->button() == Qt::LeftButton ? crossAt(event->position().toPoint()) : -1;
    QListView::mousePressEvent(event);
}

void ChipFlowView::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(crossAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ChipFlowView::leaveEvent(QEvent* event)
{
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}

void ChipFlowView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before anything else can run, so a press counts for one release. Pressing one chip's
    // cross and releasing on another's removes neither, as the rows differ.
    const int pressed = std::exchange(m_pressedCross, -1);
    QListView::mouseReleaseEvent(event);
    // The cross removes on the first tap, pressed and released on it.
    if (event->button() == Qt::LeftButton && pressed >= 0 && crossAt(event->position().toPoint()) == pressed)
        emit removeRequested(m_model->texts().at(pressed), pressed);
}

void ChipFlowView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // With no current chip these keys go on to the list view, like the arrows that move between
    // chips.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && current.isValid()) {
        emit removeRequested(m_model->texts().at(current.row()), current.row());
        return;
    }
    QListView::keyPressEvent(event);
}
