/*
 * Turns a flat list of rows into a filtered, sectioned list of painted items, with the ticks held
 * in the model and not in Qt's own selection. New rows and a new query both end in rebuild(),
 * which lays headers, rows and a footer into one item array that the delegate and the view address
 * by item number. A click or Space goes through the view's activate() to the model, which changes
 * its ordered tick list and its lookup set together, repaints the touched items and emits
 * selectionChanged(). Item numbers hold until the next rebuild, while keys outlast it. After the
 * rows are painted, the view draws the current section's header over them.
 */
#include "widgets/cc_check_list.h"

#include "theme/app_type.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_check.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"
#include "utils/shown_name.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr qreal badgePadX = 7;
constexpr qreal badgeHeight = 20;

// Shared by badgeSize() and paintBadge(), so the width measured for the pill fits the text drawn
// in it.
TextStyle badgeStyle(const QColor& color)
{
    return AppType::caption().withSize(10.5).withWeight(700).withLetterSpacing(0.4).withColor(color);
}

CCCheckableListTile::Options tileOptions(const CCCheckListRow& row, bool selected)
{
    CCCheckableListTile::Options options;
    options.title = row.title;
    // The subtitle is left unset when empty: the tile's height and layout ask whether it is set,
    // not whether it has text, and would reserve a blank second line.
    if (!row.subtitle.isEmpty()) options.subtitle = row.subtitle;
    options.monoSubtitle = row.kind == CCCheckListRow::Kind::Contact;
    options.selected = selected;
    options.accent = row.kind == CCCheckListRow::Kind::Group ? AppColors::green : AppColors::gold;
    return options;
}
}  // namespace

// ---- CCCheckListModel

CCCheckListModel::CCCheckListModel(QObject* parent) : QAbstractListModel(parent) {}

// Cleans the rows and then prunes the ticks before rebuild(), so views and listeners see items and
// ticks that agree. The query stays in force for the new rows.
void CCCheckListModel::setRows(QList<CCCheckListRow> rows)
{
    m_rows = std::move(rows);
    m_lowerTitles.clear();
    m_lowerTitles.reserve(m_rows.size());
    QSet<QString> keys;
    m_locked.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        // A row without an order takes its position in the full list, so select-all follows the
        // list even while a query hides some of it.
        if (m_rows[i].order < 0) m_rows[i].order = i;
        // Names and numbers come from outside: each row shows them on one line.
        m_rows[i].title = ShownName::of(m_rows[i].title);
        m_rows[i].subtitle = ShownName::of(m_rows[i].subtitle);
        // Taken from the cleaned title, so a query is matched against the text that is shown. It
        // must stay parallel to m_rows, since rebuild() reads both with one index.
        m_lowerTitles.push_back(m_rows[i].title.toLower());
        keys.insert(m_rows[i].key);
        if (!m_rows[i].tickable) m_locked.insert(m_rows[i].key);
    }
    // The next step can remove ticks but not add them, so comparing the sizes is enough to detect
    // a change: ticks a, b, c with b gone leave a, c, and 3 against 2 sends the signal.
    const qsizetype before = m_selected.size();
    // Drops ticks whose row is gone and ticks whose row can no longer be ticked. The order of the
    // remaining ones is kept.
    m_selected.removeIf([this, &keys](const QString& key) { return !keys.contains(key) || m_locked.contains(key); });
    // The list holds the order and the set answers lookups. Both must hold the same keys, so the
    // set is made anew from the pruned list.
    m_selectedSet = QSet<QString>(m_selected.begin(), m_selected.end());
    rebuild();
    if (m_selected.size() != before) emit selectionChanged();
}

void CCCheckListModel::setQuery(const QString& query)
{
    // An unchanged query returns before the model reset, which would make attached views drop
    // their current item.
    if (query == m_query) return;
    m_query = query;
    m_needle = query.toLower();
    rebuild();
}

// The needle must already be lower-cased and lowerTitle must belong to the same row. The second
// line is compared as stored, for contacts but not for groups.
bool CCCheckListModel::matches(const CCCheckListRow& row, const QString& lowerTitle, const QString& needle)
{
    return needle.isEmpty() || lowerTitle.contains(needle) ||
           (row.kind == CCCheckListRow::Kind::Contact && row.subtitle.contains(needle));
}

// Builds the item array in one pass over the rows. Rows with sections A, A, B give header A (0),
// two rows (1, 2), header B (3) and a row (4). If the query hides both A rows, header B becomes
// item 0 and its row item 1.
void CCCheckListModel::rebuild()
{
    beginResetModel();
    m_shown.clear();
    m_items.clear();
    m_itemOfKey.clear();
    QString section;
    int header = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const CCCheckListRow& row = m_rows[i];
        if (!matches(row, m_lowerTitles[size_t(i)], m_needle)) continue;
        // The section is compared with that of the previous shown row, so a section with no match
        // gets no header. Rows must arrive grouped: A, B, A would give two A headers.
        if (m_shown.empty() || row.section != section) {
            section = row.section;
            header = -1;
            if (!section.isEmpty()) {
                header = int(m_items.size());
                // The header stores the index of its first shown row and headerAt() reads the
                // section name from there, so no text is copied.
                m_items.push_back({ItemKind::Header, i, -1});
            }
        }
        m_shown.push_back(i);
        // Recorded before the push, when the size of m_items is the number the row is about to
        // get.
        m_itemOfKey.insert(row.key, int(m_items.size()));
        m_items.push_back({ItemKind::Row, i, header});
    }
    // The footer exists when it has a height and a row is shown, so an empty result has no items
    // at all.
    if (m_footer > 0 && !m_shown.empty()) m_items.push_back({ItemKind::Footer, -1, -1});
    endResetModel();
}

void CCCheckListModel::setBadges(const QHash<QString, CCCheckListBadge>& badges)
{
    m_badges = badges;
    // One signal spans every item, because a key that lost its badge needs repainting as much as
    // one that gained it.
    if (!m_items.empty()) emit dataChanged(index(0), index(int(m_items.size()) - 1));
}

void CCCheckListModel::setFooterHeight(int pixels)
{
    if (pixels == m_footer) return;
    // A negative height counts as 0, which removes the footer item at the rebuild.
    m_footer = std::max(0, pixels);
    rebuild();
}

// Keys hidden by the query have no item and are skipped. Their tick state is read when a later
// rebuild shows them.
void CCCheckListModel::repaintKeys(const QStringList& keys)
{
    for (const QString& key : keys) {
        const int item = itemOfKey(key);
        if (item >= 0) emit dataChanged(index(item), index(item), {SelectedRole});
    }
}

void CCCheckListModel::setSelectedKeys(const QStringList& keys)
{
    // Starts with the old ticks and gains the new ones below, so rows that lose their tick are
    // repainted as well as rows that get one.
    QStringList changed = m_selected;
    m_selected.clear();
    m_selectedSet.clear();
    for (const QString& key : keys) {
        // A repeated key keeps its first place: b, a, b becomes b, a. Keys of no known row are
        // accepted here and stay until the next setRows() prunes them.
        if (m_selectedSet.contains(key) || m_locked.contains(key)) continue;
        m_selected.append(key);
        m_selectedSet.insert(key);
    }
    changed += m_selected;
    repaintKeys(changed);
    emit selectionChanged();
}

void CCCheckListModel::toggle(const QString& key)
{
    if (m_locked.contains(key)) return;
    // remove() reports whether the key was there, so one lookup both tests and unticks. Ticking a
    // key again puts it at the end of the order, not back in its old place.
    if (m_selectedSet.remove(key)) {
        m_selected.removeOne(key);
    } else {
        m_selected.append(key);
        m_selectedSet.insert(key);
    }
    repaintKeys({key});
    emit selectionChanged();
}

int CCCheckListModel::shownTickableCount() const
{
    // With no locked rows every shown row is tickable, and the count needs no walk over the list.
    if (m_locked.isEmpty()) return shownRowCount();
    int count = 0;
    for (int row : m_shown) count += m_rows[row].tickable ? 1 : 0;
    return count;
}

int CCCheckListModel::shownSelectedCount() const
{
    int count = 0;
    for (int row : m_shown) count += m_selectedSet.contains(m_rows[row].key) ? 1 : 0;
    return count;
}

void CCCheckListModel::toggleAllShown()
{
    if (shownTickableCount() == 0) return;
    QStringList changed;
    // Equal counts mean that everything shown is ticked, because locked keys are kept out of
    // m_selectedSet by every method that adds to it. A locked key in the set would upset this
    // test.
    if (shownSelectedCount() == shownTickableCount()) {
        QSet<QString> drop;
        for (int row : m_shown)
            if (m_rows[row].tickable) drop.insert(m_rows[row].key);
        m_selected.removeIf([&drop](const QString& key) { return drop.contains(key); });
        m_selectedSet.subtract(drop);
        changed = QStringList(drop.begin(), drop.end());
    } else {
        std::vector<int> missing;
        for (int row : m_shown)
            if (m_rows[row].tickable && !m_selectedSet.contains(m_rows[row].key)) missing.push_back(row);
        // Ticks follow the source order, not the display order: shown rows with orders 2, 0, 1,
        // where 0 is already ticked, append 1 and then 2. The stable sort leaves rows of equal
        // order as displayed.
        std::stable_sort(missing.begin(), missing.end(),
                         [this](int a, int b) { return m_rows[a].order < m_rows[b].order; });
        for (int row : missing) {
            m_selected.append(m_rows[row].key);
            m_selectedSet.insert(m_rows[row].key);
            changed.append(m_rows[row].key);
        }
    }
    repaintKeys(changed);
    emit selectionChanged();
}

// The item is not range-checked here or in rowAt(): callers pass 0 to rowCount() - 1.
CCCheckListModel::ItemKind CCCheckListModel::kindAt(int item) const { return m_items[size_t(item)].kind; }

// On a header this gives the first shown row of its section. It must not be called on the footer,
// whose row index is -1.
const CCCheckListRow& CCCheckListModel::rowAt(int item) const { return m_rows[m_items[size_t(item)].row]; }

QString CCCheckListModel::headerAt(int item) const
{
    return kindAt(item) == ItemKind::Header ? m_rows[m_items[size_t(item)].row].section : QString();
}

int CCCheckListModel::headerItemFor(int item) const
{
    if (item < 0 || item >= int(m_items.size())) return -1;
    const Item& entry = m_items[size_t(item)];
    if (entry.kind == ItemKind::Header) return item;
    if (entry.kind == ItemKind::Row) return entry.header;
    // The footer keeps the last section's header.
    return item > 0 ? headerItemFor(item - 1) : -1;
}

int CCCheckListModel::itemOfKey(const QString& key) const { return m_itemOfKey.value(key, -1); }

int CCCheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CCCheckListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size())) return {};
    const int item = index.row();
    const ItemKind kind = kindAt(item);
    switch (role) {
    case ItemKindRole: return int(kind);
    case KeyRole: return kind == ItemKind::Row ? rowAt(item).key : QVariant();
    // The tick is looked up at each call and not stored in the item, so toggling needs a repaint
    // but no rebuild.
    case SelectedRole: return kind == ItemKind::Row && isSelected(rowAt(item).key);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (kind == ItemKind::Row) return rowAt(item).title;
        return kind == ItemKind::Header ? headerAt(item) : QVariant();
    case Qt::AccessibleDescriptionRole:
        if (kind != ItemKind::Row) return {};
        return rowAt(item).subtitle + (isSelected(rowAt(item).key) ? QStringLiteral(", selected") : QString());
    case Qt::SizeHintRole:
        // Only the footer's height comes from the model, where it can be changed. The delegate
        // reads it through this role and sizes headers and rows itself.
        if (kind == ItemKind::Footer) return QSize(0, m_footer);
        return {};
    default: return {};
    }
}

// ---- CCCheckListDelegate

qreal CCCheckListDelegate::rowHeight(bool withSubtitle)
{
    CCCheckableListTile::Options options;
    // An empty but set subtitle is enough to reserve the second line, since the height depends on
    // its presence and not on its text.
    if (withSubtitle) options.subtitle = QString();
    options.monoSubtitle = true;
    return std::ceil(CCCheckableListTile::heightFor(QSizeF(avatarSize, avatarSize), options));
}

QSizeF CCCheckListDelegate::badgeSize(const CCCheckListBadge& badge)
{
    if (badge.text.isEmpty()) return {};
    // Rounded up so the text is not squeezed: text 40.3 wide plus 7 on both sides is 54.3 and
    // gives 55. The empty size returned above has no positive width, which layout() takes as no
    // badge.
    return {std::ceil(CCPaint::textSize(badge.text, badgeStyle(badge.color)).width() + 2 * badgePadX), badgeHeight};
}

void CCCheckListDelegate::paintBadge(QPainter& painter, const QRectF& rect, const CCCheckListBadge& badge)
{
    if (badge.text.isEmpty() || rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(badge.color, 0.22), 1));
    painter.setBrush(AppColors::withOpacity(badge.color, 0.12));
    // Half a pixel is taken off each side because the 1 pixel pen is centred on the path. The
    // outline then stays inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2, rect.height() / 2);
    painter.restore();
    CCPaint::text(painter, rect, badge.text, badgeStyle(badge.color), Qt::AlignHCenter);
}

void CCCheckListDelegate::paintHeader(QPainter& painter, const QRectF& rect, const QString& text,
                                      Qt::LayoutDirection direction)
{
    // The fill hides what lies beneath, which the pinned copy needs because rows scroll under it.
    painter.fillRect(rect, AppColors::paper);
    const TextStyle style = AppType::displayMd().withSize(15).withColor(AppColors::muted);
    CCPaint::text(painter, rect.adjusted(sideInset + 6, 0, -(sideInset + 6), 0), text, style, Qt::AlignLeading,
                  direction);
}

void CCCheckListDelegate::paintRow(QPainter& painter, const QRectF& rect, const CCCheckListRow& row, bool selected,
                                   const CCCheckListBadge& badge, Qt::LayoutDirection direction)
{
    const CCCheckableListTile::Options options = tileOptions(row, selected);
    const QRectF inner = rect.adjusted(sideInset, 0, -sideInset, 0);
    // The layout starts at 0, 0 and knows nothing of the list, so the painter is moved to the
    // row's corner before anything is drawn with it.
    auto geometry = CCCheckableListTile::layout(inner.size(), QSizeF(avatarSize, avatarSize), badgeSize(badge), options,
                                                direction);
    painter.save();
    painter.translate(inner.topLeft());
    // Set before the first drawing call so the tile, avatar, badge and tick box all fade together.
    // The restore() at the end keeps it from the next row.
    if (!row.tickable) painter.setOpacity(0.5);
    CCCheckableListTile::paint(painter, geometry, options, selected ? 1 : 0);
    if (row.kind == CCCheckListRow::Kind::Group) CCGroupAvatar::paint(painter, geometry.leading);
    else CCAvatar::paint(painter, geometry.leading, {row.title, row.tone, avatarSize, {}}, QImage());
    paintBadge(painter, geometry.trailing, badge);
    CCCheck::paint(painter, geometry.check, options.accent, selected ? 1 : 0, selected);
    painter.restore();
}

void CCCheckListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CCCheckListModel*>(index.model());
    // The cast needs the view to sit directly on a CCCheckListModel. With a proxy model in between
    // nothing would be painted, and sizeHint() would return an invalid size.
    if (!model) return;
    const int item = index.row();
    switch (model->kindAt(item)) {
    case CCCheckListModel::ItemKind::Header:
        paintHeader(*painter, QRectF(option.rect), model->headerAt(item), option.direction);
        break;
    case CCCheckListModel::ItemKind::Row: {
        const CCCheckListRow& row = model->rowAt(item);
        paintRow(*painter, QRectF(option.rect), row, model->isSelected(row.key), model->badgeOf(row.key),
                 option.direction);
        break;
    }
    case CCCheckListModel::ItemKind::Footer: break;
    }
}

QSize CCCheckListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CCCheckListModel*>(index.model());
    if (!model) return {};
    const int item = index.row();
    switch (model->kindAt(item)) {
    case CCCheckListModel::ItemKind::Header: return {0, int(headerHeight)};
    case CCCheckListModel::ItemKind::Row: {
        // Both heights are worked out at the first row and kept for the life of the process, so a
        // long list costs no text measuring per row.
        static const int withLine = int(rowHeight(true));
        static const int single = int(rowHeight(false));
        return {0, model->rowAt(item).subtitle.isEmpty() ? single : withLine};
    }
    case CCCheckListModel::ItemKind::Footer: return index.data(Qt::SizeHintRole).toSize();
    }
    return {};
}

// ---- CCCheckListView

CCCheckListView::CCCheckListView(CCCheckListModel* model, QWidget* parent) : QListView(parent), m_model(model)
{
    setModel(model);
    // setItemDelegate() does not take ownership, so the view is made the delegate's parent and
    // deletes it.
    setItemDelegate(new CCCheckListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Qt's selection is off because ticks live in the model, where they survive filtering and keep
    // their order.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolling by pixels lets a header arrive gradually, which the push in pinned() relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QAbstractItemView::clicked, this, &CCCheckListView::activate);
}

void CCCheckListView::activate(const QModelIndex& index)
{
    if (!index.isValid() || m_model->kindAt(index.row()) != CCCheckListModel::ItemKind::Row) return;
    if (!m_model->rowAt(index.row()).tickable) return;
    // The key is copied because toggle() emits selectionChanged(), and a listener that replaces
    // the rows would leave a reference into them dangling.
    const QString key = m_model->rowAt(index.row()).key;
    m_model->toggle(key);
    emit toggled(key);
}

void CCCheckListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        activate(currentIndex());
        // Space ends here and does not reach QListView, so one press gives one toggle.
        return;
    }
    QListView::keyPressEvent(event);
}

// Finds the item at the viewport's top edge and takes its header. A header at the top yields
// itself, so it is drawn at y 0 even when partly scrolled out.
std::pair<int, int> CCCheckListView::pinned() const
{
    const QModelIndex top = indexAt(QPoint(1, 0));
    if (!top.isValid()) return {-1, 0};
    const int header = m_model->headerItemFor(top.row());
    if (header < 0) return {-1, 0};
    // The next section's header pushes the pinned one up as it arrives.
    int push = 0;
    for (int item = top.row() + 1; item < m_model->rowCount(); ++item) {
        const QRect r = visualRect(m_model->index(item));
        // Items at or below the pinned strip cannot touch it, so the search ends after the few
        // items within the top 30 pixels.
        if (r.top() >= int(CCCheckListDelegate::headerHeight)) break;
        if (m_model->kindAt(item) == CCCheckListModel::ItemKind::Header) {
            // With the next header at y 20, the push is 20 - 30 = -10: the pinned one covers -10
            // to 20 and ends exactly where the next begins.
            push = r.top() - int(CCCheckListDelegate::headerHeight);
            break;
        }
    }
    return {header, push};
}

QString CCCheckListView::pinnedHeader() const
{
    const int header = pinned().first;
    return header < 0 ? QString() : m_model->headerAt(header);
}

void CCCheckListView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so the pinned header lies on top. The painter opens on the
    // viewport because that is the widget a scroll area paints in.
    QListView::paintEvent(event);
    const auto [header, push] = pinned();
    if (header < 0) return;
    QPainter p(viewport());
    CCCheckListDelegate::paintHeader(
        p, QRectF(0, push, viewport()->width(), CCCheckListDelegate::headerHeight), m_model->headerAt(header),
        layoutDirection());
}

void CCCheckListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // The pinned header does not move with the content: a scrolled copy of it must not stay.
    viewport()->update();
}
