/*
 * Shows a long list whose model only counts items, while the view's delegate gets heights and
 * painting from the page's callbacks. Items keep one order (rows, spinner, footer), and each
 * change works out its index from those counts. Changes the view makes to its model run inside
 * quietly(), which mutes scrolled(). A timer turns the spinner while its item exists, and the
 * backdrop is painted from a kept picture before the items.
 */
#include "widgets/painted_rows.h"

#include "pages/v2/busy_spinner.h"
#include "widgets/cc_common.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

void ccBareListView(QListView* view)
{
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(palette);
}

void PaintedRowsModel::reset(int rows)
{
    // Only the row count is replaced: spinner and footer stay as they were, so showRows() takes
    // the spinner away separately.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void PaintedRowsModel::append(int rows)
{
    // The argument is the new total, not the number to add: from 20 rows, append(50) inserts items
    // 20 to 49, ahead of spinner and footer. A total that is not larger changes nothing.
    if (rows <= m_rows) return;
    beginInsertRows(QModelIndex(), m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

void PaintedRowsModel::setSpinner(bool shown)
{
    if (shown == m_spinner) return;
    if (shown) {
        // The flag changes between begin and end, because rowCount() depends on it and the view
        // must be told before the count moves. A footer shifts by one item.
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        m_spinner = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), m_rows, m_rows);
        m_spinner = false;
        endRemoveRows();
    }
}

void PaintedRowsModel::setFooter(int pixels)
{
    pixels = qMax(0, pixels);
    if (pixels == m_footer) return;
    // With 50 rows the footer is item 50, or 51 while the spinner stands before it.
    const int item = m_rows + (m_spinner ? 1 : 0);
    if (m_footer == 0) {
        beginInsertRows(QModelIndex(), item, item);
        m_footer = pixels;
        endInsertRows();
    } else if (pixels == 0) {
        beginRemoveRows(QModelIndex(), item, item);
        m_footer = 0;
        endRemoveRows();
    } else {
        m_footer = pixels;
        emit dataChanged(index(item), index(item));
    }
}

void PaintedRowsModel::rowChanged(int row)
{
    // Spinner and footer lie outside this range, so they cannot be reported as rows.
    if (row < 0 || row >= m_rows) return;
    emit dataChanged(index(row), index(row));
}

int PaintedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows + (m_spinner ? 1 : 0) + (m_footer > 0 ? 1 : 0);
}

// Empty for every item: the delegate paints by item number and never asks for data.
QVariant PaintedRowsModel::data(const QModelIndex&, int) const { return {}; }

class PaintedRowsView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(PaintedRowsView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_view->m_model->isFooter(index.row())) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const QRectF item(option.rect);
        if (m_view->m_model->isSpinner(index.row())) {
            const QRectF spot(item.center().x() - 11, item.center().y() - 11, 22, 22);
            BusySpinner::paint(*painter, spot, m_view->m_spinnerColor, m_view->m_angle);
        } else if (m_view->m_rows.paint) {
            m_view->m_rows.paint(*painter, item, index.row());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_view->viewport()->width();
        if (m_view->m_model->isFooter(index.row())) return {width, m_view->m_model->footer()};
        if (m_view->m_model->isSpinner(index.row())) return {width, kSpinnerItem};
        // Without a height callback a row is 40 px high.
        return {width, m_view->m_rows.height ? m_view->m_rows.height(index.row(), width) : 40};
    }

private:
    PaintedRowsView* m_view;
};

PaintedRowsView::PaintedRowsView(Rows rows, QColor spinnerColor, QWidget* parent)
    : QListView(parent), m_model(new PaintedRowsModel(this)), m_rows(std::move(rows)),
      m_spinnerColor(std::move(spinnerColor)), m_spinTimer(new QTimer(this))
{
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    // Each item is asked for its own height; with uniform sizes the list would apply one item's
    // height to all.
    setUniformItemSizes(false);
    ccBareListView(this);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_quiet) emit scrolled();
    });

    m_spinTimer->setInterval(40);
    connect(m_spinTimer, &QTimer::timeout, this, [this] {
        // The timer stops itself on the first tick after the spinner item has gone.
        if (!m_model->showsSpinner()) return m_spinTimer->stop();
        // 18 degrees every 40 ms makes a full turn in 20 ticks, or 800 ms.
        m_angle = std::fmod(m_angle + 18, 360.0);
        viewport()->update(visualRect(m_model->index(m_model->rows())));
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        // Any insertion arrives here, hence the check; setSpinner() sets its flag before ending
        // the insertion, so it is already visible. With reduced motion the timer never starts and
        // the spinner stands still.
        if (m_model->showsSpinner() && !ccReduceMotion(this)) m_spinTimer->start();
    });
}

bool PaintedRowsView::nearEnd(int rowsHeld, int distance)
{
    // Before the model has taken the page's rows (a resize while they are applied) nothing is known.
    if (!isVisible() || m_model->rows() != rowsHeld) return false;
    // The scroll bar's maximum is out of date until a pending layout has run.
    executeDelayedItemsLayout();
    const QScrollBar* bar = verticalScrollBar();
    // With a maximum of 1000 and a distance of 300 this holds from position 700 on.
    return bar->value() >= bar->maximum() - distance;
}

void PaintedRowsView::relayout() { scheduleDelayedItemsLayout(); }

void PaintedRowsView::showRows(int rows, bool replaced)
{
    quietly([&] {
        m_model->setSpinner(false);
        if (replaced) {
            m_model->reset(rows);
            scrollToTop();
        } else {
            m_model->append(rows);
        }
    });
}

void PaintedRowsView::setSpinnerShown(bool shown)
{
    quietly([&] { m_model->setSpinner(shown); });
}

void PaintedRowsView::setBottomSpace(int pixels)
{
    // Clamped as in setFooter(), so a negative value counts as 0 and causes no needless layout.
    if (qMax(0, pixels) == m_model->footer()) return;
    // Not a scroll of the operator's, though the range may shrink under the scroll position.
    quietly([&] { m_model->setFooter(pixels); });
    // A changed height is not a changed item to the list: only a new layout asks for it.
    relayout();
}

void PaintedRowsView::quietly(const std::function<void()>& change)
{
    const bool was = m_quiet;
    m_quiet = true;
    change();
    // Restoring the earlier value instead of false keeps an outer quietly() muted when calls nest.
    m_quiet = was;
}

void PaintedRowsView::setBackdrop(QWidget* backdrop, std::function<void(QPainter&, const QRectF&)> paint)
{
    m_backdrop = backdrop;
    m_paintBackdrop = std::move(paint);
    m_backdropPicture = QPixmap();
    // An opaque viewport must fill every pixel it is asked to paint; paintEvent() does so with the
    // picture. A null backdrop turns this off again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, backdrop != nullptr);
}

void PaintedRowsView::paintEvent(QPaintEvent* event)
{
    if (m_backdrop && m_paintBackdrop) {
        const QRect place(viewport()->mapTo(m_backdrop, QPoint(0, 0)), viewport()->size());
        const qreal ratio = viewport()->devicePixelRatioF();
        // The picture is made again when it was dropped, when the viewport moved or changed size
        // within the backdrop, or when the backdrop's size or the pixel ratio changed. Scrolling
        // alone changes none of these.
        if (m_backdropPicture.isNull() || place != m_backdropPlace || m_backdrop->size() != m_backdropSize ||
            m_backdropPicture.devicePixelRatio() != ratio) {
            m_backdropPicture = QPixmap(place.size() * ratio);
            m_backdropPicture.setDevicePixelRatio(ratio);
            QPainter p(&m_backdropPicture);
            // Shifts the origin so that the callback can paint in the backdrop's own coordinates
            // and the viewport's part lands in the picture.
            p.translate(-place.topLeft());
            m_paintBackdrop(p, QRectF(m_backdrop->rect()));
            m_backdropPlace = place;
            m_backdropSize = m_backdrop->size();
        }
        // This painter must end with the block, before QListView opens its own on the same
        // viewport.
        QPainter p(viewport());
        // The source rectangle counts the picture's real pixels: at ratio 2, a 400 by 50 strip at
        // y 100 is read from y 200 as 800 by 100.
        for (const QRect& r : event->region()) p.drawPixmap(r, m_backdropPicture, QRectF(QRectF(r).topLeft() * ratio, QSizeF(r.size()) * ratio));
    }
    QListView::paintEvent(event);
}

void PaintedRowsView::hideEvent(QHideEvent* event)
{
    // Frees the memory; the null picture makes the next paint build a new one.
    m_backdropPicture = QPixmap();
    QListView::hideEvent(event);
}

void PaintedRowsView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Row heights depend on the width alone, so a change of height needs no new layout from here.
    if (event->oldSize().width() != event->size().width()) relayout();
    emit resized();
}
