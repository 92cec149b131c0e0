/*
 * Shows the inbox as a scrolling list: a model mirrors the provider's rows, a delegate lays out
 * and paints them, and a view places, scrolls and swipes them. The provider signals before and
 * after each change; the model opens a Qt signal pair in before(), closes it in after(), and keeps
 * m_prepared (searched texts, heights, shown flags) in step. The view takes its offsets from that
 * store instead of measuring items. Each paint starts with takeNow, then draws rows from kept
 * pictures or directly. A swipe is tied to a conversation's key, not a row number, so rows may
 * move under it.
 */
#include "pages/v2/inbox_list.h"

#include "api/api_service.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_page.h"
#include "platform/future_utils.h"
#include "platform/image_loader.h"
#include "platform/motion.h"
#include "platform/swipe_to_dismiss.h"
#include "provider/inbox_provider.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "utils/backend_time.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_panel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <climits>
#include <utility>

namespace {

constexpr qreal kPadX = 14;
constexpr qreal kPadY = 12;
constexpr qreal kAvatar = 44;
constexpr qreal kAvatarGap = 12;
constexpr qreal kLine1 = 20;      // titleMd's line box
constexpr qreal kSecondary = 15;  // caption's line box
constexpr qreal kLast = 19;       // body's line box
constexpr qreal kChipHeight = 18;
constexpr qreal kChipGap = 8;
// Pixels a drag has to exceed sideways before it can become a swipe: 8 is not enough, 9 is.
constexpr int kSwipeSlop = 8;
constexpr int kSettleMs = 180;
constexpr int kSpinnerTickMs = 50;

// The styles of a row, built once (a TextStyle makes its QFont afresh each time).
struct RowStyles {
    TextStyle name = AppType::titleMd();
    TextStyle caption = AppType::caption().withColor(AppColors::muted);
    TextStyle body = AppType::body();
    TextStyle mode = AppType::overline().withSize(9);
    TextStyle unread = AppType::titleMd().withSize(9.5).withColor(AppColors::onGold);
    TextStyle deleteWord = AppType::titleMd().withSize(14).withWeight(700).withColor(Qt::white);
    // Members are initialised in the order they are declared, so each style has to stay above the
    // metrics made from it.
    QFontMetricsF nameMetrics{name.font()};
    QFontMetricsF captionMetrics{caption.font()};
    QFontMetricsF bodyMetrics{body.font()};
    QFontMetricsF modeMetrics{mode.font()};
    QFontMetricsF unreadMetrics{unread.font()};
    QFontMetricsF deleteMetrics{deleteWord.font()};
    // The widths of the short texts a row measures (ages, mode words, counts): a few dozen texts,
    // measured once each rather than shaped again for every row drawn.
    mutable QHash<QString, qreal> widths[4];
};

// Built at the first call rather than at load, since fonts need the application object; kept from
// then on.
const RowStyles& styles()
{
    static const RowStyles s;
    return s;
}

// The value is the index into RowStyles::widths, which has four entries: a fifth kind needs a
// larger array.
enum class Measured { Age, Mode, Unread, Body };

// What stands before an automatic reply's text.
const QString kSparkle = QStringLiteral("✨ ");

qreal widthOf(Measured kind, const QString& text)
{
    const RowStyles& s = styles();
    QHash<QString, qreal>& kept = s.widths[int(kind)];
    if (const auto it = kept.constFind(text); it != kept.cend()) return *it;
    if (kept.size() > 512) kept.clear();
    const QFontMetricsF& metrics = kind == Measured::Age    ? s.captionMetrics
                                   : kind == Measured::Mode   ? s.modeMetrics
                                   : kind == Measured::Unread ? s.unreadMetrics
                                                              : s.bodyMetrics;
    const qreal width = std::ceil(metrics.horizontalAdvance(text));
    kept.insert(text, width);
    return width;
}

// One line of outside text: line breaks read as blanks.
QString oneLine(QString text)
{
    // One unit for one unit, so the length stays the same: a carriage return with a line feed
    // gives two blanks.
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    return text;
}

QString elided(const QFontMetricsF& metrics, const QString& text, qreal width) { return ccElide(metrics, text, width); }

// Swaps a box's distances from the two sides of `within`: between 0 and 100, a box from 10 to 30
// lands at 70 to 90 (0 + 100 - 30). A null box stays null, because painting takes that as "not
// shown".
QRectF mirrored(const QRectF& r, const QRectF& within, Qt::LayoutDirection direction)
{
    if (direction == Qt::LeftToRight || r.isNull()) return r;
    return QRectF(within.left() + within.right() - r.right(), r.top(), r.width(), r.height());
}

// A badge's rounded box: a border of `border` and a fill of `fill` (opacities of `tone`), or a fill
// of `tone` alone; from a picture per look and size, as every row draws two or three.
void paintChip(QPainter& p, const QRectF& r, const QColor& tone, qreal fill, qreal border, qreal radius)
{
    // Whatever the drawing below depends on, apart from the size, has to be in this key, or two
    // looks would share one picture.
    const QString key = QStringLiteral("inboxChip:%1:%2:%3:%4").arg(tone.rgba()).arg(fill).arg(border).arg(radius);
    CCPaint::picture(p, r, key, [&](QPainter& q, const QRectF& box) {
        q.setRenderHint(QPainter::Antialiasing);
        if (border > 0) {
            q.setPen(QPen(AppColors::withOpacity(tone, border), 1));
            q.setBrush(AppColors::withOpacity(tone, fill));
            // Half a pixel in on each side, so that the stroke of the 1-wide pen lies wholly
            // inside the box.
            q.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        } else {
            q.setPen(Qt::NoPen);
            q.setBrush(tone);
            q.drawRoundedRect(box, radius, radius);
        }
    });
}

}  // namespace

// ---- model

InboxListModel::InboxListModel(InboxProvider* inbox, QObject* parent) : QAbstractListModel(parent), m_inbox(inbox)
{
    // Without an inbox the model holds no conversations and consists of the footer alone.
    if (m_inbox) {
        connect(m_inbox, &InboxProvider::rowsAboutToChange, this, &InboxListModel::before);
        connect(m_inbox, &InboxProvider::rowsChanged, this, &InboxListModel::after);
        connect(m_inbox, &InboxProvider::changed, this, &InboxListModel::followSpinner);
    }
    rebuild();
}

void InboxListModel::setQuery(const QString& query)
{
    // The text is kept as typed, but only a change of the needle filters again: a trailing blank
    // or another letter case ends at the test below.
    m_query = query;
    const QString needle = needleOf(query);
    if (needle == m_needle) return;
    const QString previous = std::exchange(m_needle, needle);
    // The rows' prepared texts stand; only which rows show is decided again. A row matches when one
    // of its texts contains the needle, so a needle that contains the one before can only show fewer
    // of the rows shown now; those alone are judged again. That holds because every other path (a
    // changed, moved, inserted or reloaded row) judges its row against the needle as it goes.
    beginResetModel();
    // Going from "an" to "ann" narrows. Going from "ann" back to "an", or starting from an empty
    // needle, judges all rows.
    filter(!previous.isEmpty() && needle.contains(previous));
    endResetModel();
}

void InboxListModel::setFooterHeight(int pixels)
{
    if (pixels == m_footer) return;
    m_footer = pixels;
    // The footer's height is read by the view's layout, which only a layout change redoes.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

QString InboxListModel::needleOf(const QString& query) { return query.trimmed().toLower(); }

namespace {

// The lower case of one UTF-16 unit, as QString::toLower gives it for texts that lower-case unit by
// unit (see foldsUnitWise).
inline char16_t foldUnit(char16_t c)
{
    // ASCII takes the short way: only A to Z move, by 32 ('A' 65 becomes 'a' 97). A surrogate is
    // half a letter and is left alone; foldsUnitWise sorts out the texts for which that would be
    // wrong.
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return QChar::isSurrogate(c) ? c : char16_t(QChar::toLower(char32_t(c)));
}

// Whether the text's lower case is foldUnit of each unit (not so for a few letters whose lower case
// is longer, or letters outside the basic plane).
bool foldsUnitWise(QStringView text)
{
    // ASCII text is settled without making a copy. Otherwise the real lower case is made and
    // compared; the sizes have to be equal first, as the loop uses one index for both. U+0130, for
    // one, becomes two units in lower case and so fails at the size.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) return true;
    const QString lower = text.toString().toLower();
    if (lower.size() != text.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (foldUnit(text[i].unicode()) != lower[i].unicode()) return false;
    return true;
}

// Whether the lower case of `text` contains `needle` (lower case already), for a text that folds
// unit-wise.
bool containsFolded(QStringView text, QStringView needle)
{
    // The first unit is compared alone to pass over most places cheaply. If the needle is longer
    // than the text, `last` is negative, the loop does not run and the answer is false.
    const qsizetype n = needle.size();
    if (n == 0) return true;
    const char16_t first = needle[0].unicode();
    for (qsizetype i = 0, last = text.size() - n; i <= last; ++i) {
        if (foldUnit(text[i].unicode()) != first) continue;
        qsizetype j = 1;
        while (j < n && foldUnit(text[i + j].unicode()) == needle[j].unicode()) ++j;
        if (j == n) return true;
    }
    return false;
}

// The same for the name a row shows, which may be a handle after an "@".
bool nameContainsFolded(const InboxRow::Name& name, QStringView needle)
{
    // The "@" is not part of name.text, so a needle that begins with it needs a second look, and
    // its rest has to stand at the very start: "@ann" finds the handle "anna" but not "joanna". A
    // lone "@" leaves an empty rest and matches any name shown with one.
    if (containsFolded(name.text, needle)) return true;
    if (!name.at || !needle.startsWith(u'@')) return false;
    const QStringView rest = needle.mid(1);
    return rest.size() <= name.text.size() && containsFolded(name.text.first(rest.size()), rest);
}

// The searched texts of a row lower-cased, apart by U+0000 so that a match cannot run across two of
// them; nothing when each folds unit-wise, so that containsFolded can match them as they are.
std::optional<QString> loweredTexts(const InboxRow& row)
{
    // The phone is not tested for folding, because matchesFolded compares it as it stands.
    if (foldsUnitWise(row.displayName().text) && foldsUnitWise(row.participantHandle()) &&
        foldsUnitWise(row.lastMessage()))
        return std::nullopt;
    const Conversation c = row.conversation();
    const QChar apart(0);
    QString lowered = c.displayName().toLower() + apart + c.customerPhone + apart +
                      c.participantHandle.value_or(QString()).toLower() + apart + c.lastMessage.toLower();
    // The text is kept as long as its row is, so the spare capacity is given back.
    lowered.squeeze();
    return lowered;
}

// Correct only for a row where loweredTexts gave nothing: it folds unit by unit and builds no
// strings.
bool matchesFolded(const InboxRow& row, QStringView needle)
{
    return nameContainsFolded(row.displayName(), needle) || row.customerPhone().contains(needle) ||
           containsFolded(row.participantHandle(), needle) || containsFolded(row.lastMessage(), needle);
}

} // namespace

// The needle has to come from needleOf, since neither way lower-cases it here. Both ways are the
// list's own, so one conversation is judged just as the list would judge it.
bool InboxListModel::matches(const Conversation& c, const QString& needle)
{
    if (needle.isEmpty()) return true;
    const InboxRow row(c);
    const auto lowered = loweredTexts(row);
    return lowered ? lowered->contains(needle) : matchesFolded(row, needle);
}

// The revision comes from one counter for all rows, so a row prepared again gets a new number, by
// which the delegate sees that a kept picture is out of date. Counting starts at 1; 0 is what
// revisionAt gives for no row.
InboxListModel::Prepared InboxListModel::prepare(const InboxRow& row)
{
    static quint32 revisions = 0;
    Prepared p;
    p.revision = ++revisions;
    p.lowered = loweredTexts(row);
    return p;
}

int InboxListModel::heightOf(const InboxRow& row)
{
    // Only an Instagram row can have a second line.
    return InboxRowDelegate::rowHeight(row.isInstagram() && InboxRowDelegate::hasSecondLine(row.conversation()));
}

// Uses the kept lower case where there is one and otherwise reads the inbox's row. The number is
// that of the inbox as it stands now, so within a change this is right only once the provider has
// made it.
bool InboxListModel::matchesPrepared(int inboxRow, const Prepared& p) const
{
    if (p.lowered) return p.lowered->contains(m_needle);
    // The prepared rows follow the inbox's; an inbox gone leaves nothing to match.
    return m_inbox && inboxRow < m_inbox->count() && matchesFolded(m_inbox->row(inboxRow), m_needle);
}

// Judges the row's texts against the needle afresh, whereas shownRow tells what the items say at
// this moment. During a change the two can differ.
bool InboxListModel::visibleRow(int inboxRow) const
{
    return !filtering() || matchesPrepared(inboxRow, m_prepared.value(inboxRow));
}

bool InboxListModel::shownRow(int inboxRow) const { return !filtering() || m_prepared.shown(inboxRow); }

// The number of shown rows before this one, which is also where a hidden row would go in. With
// only rows 0 and 2 of four shown, row 2 gives 1 and the hidden row 3 gives 2.
int InboxListModel::insertionItemOf(int inboxRow) const
{
    return filtering() ? m_prepared.itemsBefore(inboxRow) : inboxRow;
}

// Gives -1 for a hidden row, where insertionItemOf still gives a place.
int InboxListModel::itemOf(int inboxRow) const
{
    if (!filtering()) return inboxRow;
    return m_prepared.shown(inboxRow) ? m_prepared.itemsBefore(inboxRow) : -1;
}

// A half-open range of items; two equal numbers mean that none of these rows is shown. With rows 0
// and 2 shown, rows 1 and 2 give {1, 2}: the one item 1.
std::pair<int, int> InboxListModel::itemsOf(int first, int count) const
{
    return {insertionItemOf(first), insertionItemOf(first + count)};
}

void InboxListModel::rebuild()
{
    beginResetModel();
    take();
    endResetModel();
}

// Fills the store from the inbox in one pass. It emits nothing, so it has to run between the two
// reset signals. In the callback p is set before `shown`, because matchesPrepared reads it.
void InboxListModel::take()
{
    const int held = m_inbox ? m_inbox->count() : 0;
    m_prepared.assign(held, [this](int i, Prepared& p, int& height, bool& shown) {
        const InboxRow& row = m_inbox->row(i);
        p = prepare(row);
        height = heightOf(row);
        shown = !filtering() || matchesPrepared(i, p);
    });
    m_rows = m_prepared.items();
    m_spinner = m_inbox && !filtering() && m_inbox->loadingMore();
}

// Changes only which rows are shown; the texts and heights stay. The reset signals are the
// caller's.
void InboxListModel::filter(bool narrowing)
{
    const auto shows = [this](int i, const Prepared& p) { return !filtering() || matchesPrepared(i, p); };
    if (narrowing) m_prepared.narrow(shows);
    else m_prepared.refilter(shows);
    m_rows = m_prepared.items();
    // The paging spinner shows while a next page is on its way, never under search results.
    m_spinner = m_inbox && !filtering() && m_inbox->loadingMore();
}

// The spinner is an item of its own between the rows and the footer: with 40 rows shown it comes
// and goes as item 40. m_spinner changes between the begin and end signals because rowCount reads
// it, and Qt expects the old count before and the new one after.
void InboxListModel::followSpinner()
{
    const bool spinner = m_inbox && !filtering() && m_inbox->loadingMore();
    if (spinner == m_spinner) return;
    if (spinner) beginInsertRows(QModelIndex(), m_rows, m_rows);
    else beginRemoveRows(QModelIndex(), m_rows, m_rows);
    m_spinner = spinner;
    if (spinner) endInsertRows();
    else endRemoveRows();
}

// Runs while the provider still has its old rows. It opens a signal pair only where the items
// concerned are known beforehand and notes that in m_open. Where it opens none, after() either
// gives the signals itself or has none to give.
void InboxListModel::before(const InboxProvider::RowsChange& change)
{
    using Kind = InboxProvider::RowsChange::Kind;
    m_open = Open::None;
    switch (change.kind) {
    case Kind::Reset:
        beginResetModel();
        m_open = Open::Reset;
        return;
    case Kind::Changed:
        // Whether the row will show depends on its new texts, so after() decides.
        return;
    case Kind::Moved: {
        const int from = change.first, to = change.to;
        const int n = m_prepared.rows();
        // after() makes the same test on the same numbers, so a pair opened below is sure to be
        // closed there.
        if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
        m_movedShown = shownRow(from);
        // A hidden row moves without a signal; after() still moves its entry in the store.
        if (!m_movedShown) return;
        // On a move down the row's own place closes up behind it, hence the - 1 below. With rows 0
        // to 4 all shown under a search, a move from 1 to 3 gives insertionItemOf(4) - 1 = 3, and
        // Qt is told 4. From 3 to 1 gives 1, and Qt is told 1.
        const int fromItem = itemOf(from);
        // Where the row stands among the items after the move.
        m_movedTo = !filtering() ? to : from > to ? insertionItemOf(to) : insertionItemOf(to + 1) - 1;
        // Under a search the row may have passed hidden rows only. No item moves then, and Qt
        // refuses a move onto the same place.
        if (fromItem == m_movedTo) return;
        // Qt names the destination as the item before which the row goes, counted before the move.
        beginMoveRows(QModelIndex(), fromItem, fromItem, QModelIndex(), m_movedTo > fromItem ? m_movedTo + 1 : m_movedTo);
        m_open = Open::Move;
        return;
    }
    case Kind::Inserted:
        // Under a search, which new rows show is known only once they are there.
        if (filtering() || change.first < 0 || change.first > m_prepared.rows() || change.count <= 0) return;
        beginInsertRows(QModelIndex(), change.first, change.first + change.count - 1);
        m_open = Open::Insert;
        return;
    case Kind::Removed: {
        if (change.first < 0 || change.count <= 0 || change.first + change.count > m_prepared.rows()) return;
        const auto [item, last] = itemsOf(change.first, change.count);
        // All the rows to be removed are hidden: the store shrinks in after() without a signal.
        if (last <= item) return;
        beginRemoveRows(QModelIndex(), item, last - 1);
        m_open = Open::Remove;
        return;
    }
    }
}

// Runs when the provider has its new rows and the store still holds the old ones, and brings the
// store up to date. m_open is cleared as it is read, so a pair is closed only once.
void InboxListModel::after(const InboxProvider::RowsChange& change)
{
    using Kind = InboxProvider::RowsChange::Kind;
    const Open open = std::exchange(m_open, Open::None);
    switch (change.kind) {
    case Kind::Reset:
        // A reset opened in before() only needs filling in; without one, rebuild() gives both
        // signals itself.
        if (open == Open::Reset) {
            take();
            endResetModel();
        } else {
            rebuild();
        }
        return;
    case Kind::Changed: {
        const int at = change.first;
        if (at < 0 || at >= m_prepared.rows()) return;
        // The row's texts have changed already: whether it was shown is what the items say.
        const bool was = shownRow(at);
        const InboxRow& row = m_inbox->row(at);
        Prepared p = prepare(row);
        const int height = heightOf(row);
        const bool is = !filtering() || matchesPrepared(at, p);
        // Good for a hidden row too: the place it takes if it now comes into view.
        const int item = insertionItemOf(at);
        const bool taller = was && m_prepared.height(at) != height;
        // Shown as it was until the item signals say otherwise.
        m_prepared.set(at, std::move(p), height, was);
        // Still shown: a repaint is enough unless the height changed, in which case the rows below
        // have to be placed again as well.
        if (was && is) {
            if (taller) emit itemHeightChanged(item);
            emit dataChanged(index(item), index(item));
        } else if (was) {
            // The flag and m_rows change only after the begin signal, so that listeners to it
            // still find the item counted.
            beginRemoveRows(QModelIndex(), item, item);
            m_prepared.set(at, Prepared(m_prepared.value(at)), height, false);
            --m_rows;
            endRemoveRows();
        } else if (is) {
            beginInsertRows(QModelIndex(), item, item);
            m_prepared.set(at, Prepared(m_prepared.value(at)), height, true);
            ++m_rows;
            endInsertRows();
        }
        return;
    }
    case Kind::Moved: {
        const int from = change.first, to = change.to;
        const int n = m_prepared.rows();
        if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
        m_prepared.move(from, to);
        if (open == Open::Move) endMoveRows();
        return;
    }
    case Kind::Inserted: {
        const int first = change.first, count = change.count;
        if (first < 0 || count <= 0 || first > m_prepared.rows()) return;
        const bool search = filtering();
        // Under a search the new rows come in hidden, and those that match are shown as one run.
        int shown = 0;
        std::vector<bool> matching(size_t(search ? count : 0));
        // The rows go in one by one from the first, so first + i is a valid place each time.
        // matchesPrepared can already read them, as the inbox holds them.
        for (int i = 0; i < count; ++i) {
            const InboxRow& row = m_inbox->row(first + i);
            Prepared p = prepare(row);
            if (search) matching[size_t(i)] = matchesPrepared(first + i, p);
            shown += !search || matching[size_t(i)] ? 1 : 0;
            m_prepared.insert(first + i, std::move(p), heightOf(row), !search);
        }
        if (!search) {
            m_rows += count;
            if (open == Open::Insert) endInsertRows();
            return;
        }
        // None of the new rows matches, so the items are unchanged.
        if (shown == 0) return;
        // The matching rows are neighbours among the items, whatever hidden rows lie between them.
        // With 5 items before them and 2 matches among 3 new rows, the signal names items 5 to 6.
        const int item = insertionItemOf(first);
        beginInsertRows(QModelIndex(), item, item + shown - 1);
        for (int i = 0; i < count; ++i)
            if (matching[size_t(i)])
                m_prepared.set(first + i, Prepared(m_prepared.value(first + i)), m_prepared.height(first + i), true);
        m_rows += shown;
        endInsertRows();
        return;
    }
    case Kind::Removed: {
        const int first = change.first, count = change.count;
        if (first < 0 || count <= 0 || first + count > m_prepared.rows()) return;
        // Counted before the erase, which takes the shown flags with it; last - item is how many
        // shown rows go.
        const auto [item, last] = itemsOf(first, count);
        m_prepared.erase(first, count);
        m_rows -= last - item;
        if (open == Open::Remove) endRemoveRows();
        return;
    }
    }
}

// The shown rows, the spinner while there is one, and the footer, which is counted even at height
// 0: an empty inbox still has one item. A valid parent has no children, as this is a flat list.
int InboxListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return m_rows + (m_spinner ? 1 : 0) + 1;
}

QModelIndex InboxListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || parent.isValid() || row < 0 || row >= InboxListModel::rowCount()) return {};
    return createIndex(row, 0);
}

// The row is not checked: a negative one counts as Row, one past the end as Footer. heightAt
// guards against the first.
InboxListModel::Kind InboxListModel::kindAt(int row) const
{
    if (row < m_rows) return Kind::Row;
    if (m_spinner && row == m_rows) return Kind::Spinner;
    return Kind::Footer;
}

Conversation InboxListModel::conversationAt(int row) const
{
    if (!m_inbox || row < 0 || row >= m_rows) return {};
    const int at = inboxRowOf(row);
    // The inbox changes rows only with a signal, which this follows; a disposed one no longer signals.
    return at < m_inbox->count() ? m_inbox->at(at) : Conversation();
}

// Null for the spinner, the footer and a row the inbox no longer holds, so callers have to test
// it.
const InboxRow* InboxListModel::inboxRowAt(int row) const
{
    if (!m_inbox || row < 0 || row >= m_rows) return nullptr;
    const int at = inboxRowOf(row);
    return at < m_inbox->count() ? &m_inbox->row(at) : nullptr;
}

quint64 InboxListModel::revisionAt(int row) const
{
    if (row < 0 || row >= m_rows) return 0;
    return m_prepared.itemValue(row).revision;
}

int InboxListModel::heightAt(int row) const
{
    switch (kindAt(row)) {
    case Kind::Row:
        return row >= 0 ? m_prepared.itemHeight(row) : InboxRowDelegate::rowHeight(false);
    case Kind::Spinner:
        return int(InboxRowDelegate::kSpinnerItem);
    case Kind::Footer:
        break;
    }
    return m_footer;
}

// The top of an item in pixels from the start of the list. With rows of 240 pixels in total and a
// spinner, the spinner starts at 240 and the footer at 240 + kSpinnerItem. rowCount() itself is
// allowed and gives the height of the whole list, which updateGeometries relies on.
qint64 InboxListModel::offsetAt(int row) const
{
    if (row <= 0) return 0;
    if (row <= m_rows) return m_prepared.offsetOfItem(row);
    qint64 offset = m_prepared.total();
    if (m_spinner) offset += qint64(InboxRowDelegate::kSpinnerItem);
    // Past the footer: the whole list.
    return row > rowCount() - 1 ? offset + m_footer : offset;
}

// The inverse of offsetAt, with -1 above the list and below its end. y is reduced by each part it
// lies beyond, so every test is against that part's own height. A footer of height 0 is never hit.
int InboxListModel::itemAtOffset(qint64 y) const
{
    if (y < 0) return -1;
    const qint64 rows = m_prepared.total();
    if (y < rows) return m_prepared.itemAt(y);
    y -= rows;
    if (m_spinner) {
        if (y < qint64(InboxRowDelegate::kSpinnerItem)) return m_rows;
        y -= qint64(InboxRowDelegate::kSpinnerItem);
    }
    return y < m_footer ? rowCount() - 1 : -1;
}

// Empty when the row has no time. The caller gives the time of day, so that all rows of a paint
// are dated by one reading of the clock. The date is made, and kept, only when ageText asks for
// it, which it does for ages of seven days and up.
QString InboxListModel::ageTextAt(int row, qint64 nowMs) const
{
    const InboxRow* compact = inboxRowAt(row);
    const std::optional<qint64> at = compact ? compact->lastMessageTime() : std::nullopt;
    if (!at) return {};
    return InboxRowDelegate::ageText(*at, nowMs, [this, ms = *at] {
        // Kept for the times shown; a list scrolled through thousands of old rows starts again.
        if (m_dates.size() > 512) m_dates.clear();
        auto it = m_dates.find(ms);
        if (it == m_dates.end()) it = m_dates.insert(ms, InboxRowDelegate::dateText(ms));
        return *it;
    });
}

// Goes through the shown rows from the top, so a missing key costs a pass over the whole list. A
// conversation hidden by the search counts as missing.
int InboxListModel::rowOfKey(const QString& key) const
{
    if (key.isEmpty()) return -1;
    if (!m_inbox) return -1;
    for (int r = 0; r < m_rows; ++r) {
        const int at = inboxRowOf(r);
        if (at < m_inbox->count() && InboxPage::isKeyOf(m_inbox->row(at), key)) return r;
    }
    return -1;
}

QVariant InboxListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Kind kind = kindAt(index.row());
    switch (role) {
    case KindRole:
        return int(kind);
    case KeyRole:
        // The empty key marks the spinner and the footer; the view then starts neither a tap nor a
        // swipe on them.
        return kind == Kind::Row ? InboxPage::keyOf(conversationAt(index.row())) : QString();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return kind == Kind::Row ? conversationAt(index.row()).displayName() : QString();
    default:
        return {};
    }
}

// ---- delegate

InboxRowDelegate::InboxRowDelegate(InboxListModel* model, QWidget* view)
    : QStyledItemDelegate(view), m_model(model), m_view(view)
{
}

void InboxRowDelegate::setSelectedKey(std::optional<QString> key) { m_selectedKey = std::move(key); }

// An empty key ends the swipe and drops the offset with it. The caller has to repaint.
void InboxRowDelegate::setSwipe(const QString& key, qreal offset)
{
    m_swipeKey = key;
    m_swipeOffset = key.isEmpty() ? 0 : offset;
}

// A second line equal to the name is left out. Both the row's height and layout() go by this test,
// so the text always has the space it needs.
bool InboxRowDelegate::hasSecondLine(const Conversation& c)
{
    if (!c.isInstagram()) return false;
    const QString second = c.secondaryLine();
    return !second.isEmpty() && second != c.displayName();
}

// The parts are the ones layout() adds up, so both have to change together. Without kGap they come
// to 12 + 20 + 4 + 19 + 12 = 67 for one line and 83 with the second, which adds 1 + 15.
int InboxRowDelegate::rowHeight(bool twoLines)
{
    // Asked for every item at each layout of the list: the two heights are worked out once.
    static const int heights[2] = {
        int(std::ceil(kPadY + kLine1 + 4 + kLast + kPadY + kGap)),
        int(std::ceil(kPadY + kLine1 + 1 + kSecondary + 4 + kLast + kPadY + kGap)),
    };
    return heights[twoLines ? 1 : 0];
}

int InboxRowDelegate::rowHeight(const Conversation& c) { return rowHeight(hasSecondLine(c)); }

QSize InboxRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return {0, m_model->heightAt(index.row())};
}


std::optional<qint64> InboxRowDelegate::readTime(const QString& text) { return BackendTime::readIsoMs(text); }

// The day is that of the machine's time zone, but the wording is US English whatever the system's
// language, as in "Mar 4".
QString InboxRowDelegate::dateText(qint64 atMs)
{
    const QDate local = QDateTime::fromMSecsSinceEpoch(atMs).date();
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("MMM d"));
}

// Whole units, rounded down: 59 seconds are "now", 119 seconds "1m", 90 minutes "1h", 47 hours
// "1d". From seven days on the date is shown. A time ahead of nowMs gives negative seconds and so
// "now". localDate is called only in the last case, which spares recent rows the cost.
QString InboxRowDelegate::ageText(qint64 atMs, qint64 nowMs, const std::function<QString()>& localDate)
{
    const qint64 seconds = (nowMs - atMs) / 1000;
    if (seconds < 60) return QStringLiteral("now");
    if (seconds < 60 * 60) return QString::number(seconds / 60) + u'm';
    if (seconds < 24 * 60 * 60) return QString::number(seconds / (60 * 60)) + u'h';
    if (seconds < 7 * 24 * 60 * 60) return QString::number(seconds / (24 * 60 * 60)) + u'd';
    return localDate();
}

// A missing, empty or unreadable time gives an empty text, for which layout() reserves no width.
QString InboxRowDelegate::ageText(const std::optional<QString>& lastMessageAt, const QDateTime& now)
{
    if (!lastMessageAt || lastMessageAt->isEmpty()) return {};
    const auto at = readTime(*lastMessageAt);
    if (!at) return {};
    return ageText(*at, now.toMSecsSinceEpoch(), [&] { return dateText(*at); });
}

// The sum of the key's UTF-16 units picks the tone, so a conversation keeps its colour from run to
// run. "12" gives 49 + 50 = 99, and 99 % 5 = 4 is rose. The 5 has to stay equal to the number of
// tones.
QColor InboxRowDelegate::identityColor(const Conversation& c)
{
    const QString key = c.isInstagram() ? c.conversationId.value_or(QString()) : c.customerPhone;
    if (key.isEmpty()) return AppColors::gold;
    quint64 sum = 0;
    for (const QChar unit : key) sum += unit.unicode();
    static const QColor tones[] = {AppColors::gold, AppColors::green, AppColors::slate, AppColors::amber,
                                   AppColors::rose};
    return tones[sum % 5];
}

// An empty message shows a dash. The sparkle goes before an automatic reply only while no
// suggestion is waiting.
QString InboxRowDelegate::messageText(const Conversation& c)
{
    const QString text = c.lastMessage.isEmpty() ? QStringLiteral("—") : c.lastMessage;
    if (c.lastAiAction == u"auto_sent" && !c.pendingSuggestion) return kSparkle + text;
    return text;
}

InboxRowDelegate::RowLayout InboxRowDelegate::layout(const QRectF& item, const Conversation& c,
                                                     const InstanceAiState& ai, const QDateTime& now,
                                                     Qt::LayoutDirection direction)
{
    return layout(item, c, ai, ageText(c.lastMessageAt, now), direction);
}

// Works out the boxes and texts of a row without drawing. All is reckoned left to right and
// mirrored at the end. A badge that is left out keeps its null box, which paintRow tests for.
InboxRowDelegate::RowLayout InboxRowDelegate::layout(const QRectF& item, const Conversation& c,
                                                     const InstanceAiState& ai, const QString& age,
                                                     Qt::LayoutDirection direction)
{
    RowLayout l;
    l.panel = QRectF(item.left() + kSideInset, item.top(), item.width() - 2 * kSideInset, item.height() - kGap);
    const QRectF& panel = l.panel;
    l.avatar = QRectF(panel.left() + kPadX, panel.top() + kPadY, kAvatar, kAvatar);
    const qreal left = l.avatar.right() + kAvatarGap;
    // Everything beside the avatar stays in this column, however narrow the row: nothing is drawn
    // over the avatar or past the card's edge.
    const qreal right = qMax(left, panel.right() - kPadX);

    // First line: [camera] name ... age.
    qreal top = panel.top() + kPadY;
    l.ageText = age;
    // An age wider than the column is cut to it, so its box never begins left of the column.
    const qreal ageWidth = l.ageText.isEmpty() ? 0 : qMin(widthOf(Measured::Age, l.ageText), right - left);
    l.age = QRectF(right - ageWidth, top, ageWidth, kLine1);
    qreal nameLeft = left;
    if (c.isInstagram() && l.age.left() - left >= 13) {
        l.camera = QRectF(left, top + (kLine1 - 13) / 2, 13, 13);
        nameLeft = l.camera.right() + 5;
    }
    l.name = QRectF(nameLeft, top, qMax<qreal>(0, l.age.left() - 8 - nameLeft), kLine1);
    top += kLine1;

    // Second line, Instagram only: the handle when it says more than the name.
    if (hasSecondLine(c)) {
        l.secondaryText = c.secondaryLine();
        l.secondary = QRectF(left, top + 1, right - left, kSecondary);
        top += 1 + kSecondary;
    }

    // Last line: the message, then the draft chip, the mode badge and the unread badge. The message
    // gives way first; in a column too narrow for the badges beside it, the mode badge shrinks to
    // its colour alone, then goes, then the draft chip; the unread count stays.
    top += 4;
    const qreal chipTop = top + (kLast - kChipHeight) / 2;
    // The right limit of what may still be placed. Each badge moves it left by its own width and a
    // gap of 8, and the message gets what remains.
    qreal end = right;
    if (c.unreadCount > 0) {
        l.unreadText = QString::number(c.unreadCount);
        // Never narrower than high, so a short count sits in a circle: a text 6 wide gives 18 (6 +
        // 10 is less), one 14 wide gives 24.
        const qreal w = qMin(qMax(kChipHeight, widthOf(Measured::Unread, l.unreadText) + 10), right - left);
        l.unreadBadge = QRectF(end - w, chipTop, w, kChipHeight);
        end = l.unreadBadge.left() - kChipGap;
    }
    l.modeText = ConversationPage::modeBadgeText(c.mode, ai);
    l.modeColor = ConversationPage::modeBadgeColor(c.mode, ai);
    constexpr qreal kDraftWidth = 24;
    bool draft = c.pendingSuggestion.has_value();
    const qreal room = end - left;
    // With a draft 32 are reserved (24 + 8). Take a mode badge of 40: in a room of 60, 72 is too
    // much, so it shrinks to 18, and 50 fits. In a room of 45 the 50 is too much as well, so it
    // goes and the draft stays. In a room of 20 both go.
    const qreal draftRoom = draft ? kDraftWidth + kChipGap : 0;
    qreal modeWidth = widthOf(Measured::Mode, l.modeText) + 12;
    if (modeWidth + draftRoom > room) {
        modeWidth = kChipHeight;
        l.modeText.clear();
    }
    if (modeWidth + draftRoom > room) modeWidth = 0;
    if (draft && kDraftWidth > room) draft = false;
    if (modeWidth > 0) {
        l.modeBadge = QRectF(end - modeWidth, chipTop, modeWidth, kChipHeight);
        end = l.modeBadge.left() - kChipGap;
    }
    if (draft) {
        l.draftChip = QRectF(end - kDraftWidth, chipTop, kDraftWidth, kChipHeight);
        end = l.draftChip.left() - kChipGap;
    }
    l.messageText = messageText(c);
    // The direction is the message's own, without the prefix.
    l.messageDirection = ccDirOf(c.lastMessage);
    l.message = QRectF(left, top, qMax<qreal>(0, end - left), kLast);

    // The panel needs no mirroring, as it stands centred in its item.
    if (direction == Qt::RightToLeft) {
        for (QRectF* r : {&l.avatar, &l.camera, &l.name, &l.age, &l.secondary, &l.message, &l.draftChip,
                          &l.modeBadge, &l.unreadBadge})
            *r = mirrored(*r, panel, direction);
    }
    return l;
}

void InboxRowDelegate::paintSwipeBackground(QPainter& p, const QRectF& panel, Qt::LayoutDirection direction)
{
    const RowStyles& s = styles();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::rose);
    p.drawRoundedRect(panel, 16, 16);
    const QString word = QStringLiteral("Delete");
    const qreal wordWidth = std::ceil(s.deleteMetrics.horizontalAdvance(word));
    const qreal glyph = 20;
    // The icon, a gap of 8 and the word form one block. With a word 44 wide it is 72 wide, and in
    // a panel ending at 400 it starts at 400 - 20 - 72 = 308.
    const qreal total = glyph + 8 + wordWidth;
    // At the trailing end: the right in a left-to-right list.
    const qreal start = direction == Qt::LeftToRight ? panel.right() - 20 - total : panel.left() + 20;
    const QRectF glyphRect(start, panel.center().y() - glyph / 2, glyph, glyph);
    const QRectF wordRect(start + glyph + 8, panel.top(), wordWidth, panel.height());
    // Mirrored within the block, so that right to left the icon stands to the right of the word.
    // Only the block's left and right sides count for this, hence its height of 0.
    Icons::paint(p, mirrored(glyphRect, QRectF(start, 0, total, 0), direction), Icon::deleteChat, 18, Qt::white);
    CCPaint::text(p, mirrored(wordRect, QRectF(start, 0, total, 0), direction), word, s.deleteWord,
                  Qt::AlignLeading);
    p.restore();
}

// Draws a row in the coordinates of `item`, whether onto the viewport or into a kept picture.
// `texts` may be null; the lines are then shortened and drawn directly.
void InboxRowDelegate::paintRow(QPainter& p, const QRectF& item, const Conversation& c, const Look& look,
                                Qt::LayoutDirection direction, CCPaint::Texts* texts)
{
    // A null elideWith draws the text whole, as is done for the short texts whose boxes were
    // measured from them. With `texts` given, only whether to shorten is passed on.
    const auto text = [&](const QRectF& rect, const QString& line, const TextStyle& style, Qt::Alignment alignment,
                          Qt::LayoutDirection dir, const QFontMetricsF* elideWith) {
        if (texts) return texts->draw(p, rect, line, style, alignment, dir, elideWith != nullptr);
        CCPaint::text(p, rect, elideWith ? elided(*elideWith, line, rect.width()) : line, style, alignment, dir);
    };
    const RowStyles& s = styles();
    // An age text given ready-made wins, and look.now is then not read.
    const RowLayout l = look.ageText ? layout(item, c, look.ai, *look.ageText, direction)
                                     : layout(item, c, look.ai, look.now, direction);

    CCPanel::Options panel;
    panel.radius = 20;
    const bool selected = look.selectedKey && *look.selectedKey == InboxPage::keyOf(c);
    panel.borderColor = selected ? AppColors::gold : AppColors::hairline;
    if (selected) panel.color = AppColors::paper;
    panel.sheen = true;
    CCPanel::paintRowBox(p, l.panel, panel);

    CCAvatar::paintKept(p, l.avatar, CCAvatar::Options{c.displayName(), identityColor(c), kAvatar, QString()},
                        look.picture, true);

    if (c.isInstagram()) Icons::paint(p, l.camera, Icon::instagram, 13, AppColors::rose);
    const QString name = oneLine(c.displayName());
    text(l.name, name, s.name, Qt::AlignLeading, ccDirOf(name), &s.nameMetrics);
    if (!l.ageText.isEmpty()) text(l.age, l.ageText, s.caption, Qt::AlignLeading, direction, nullptr);
    if (!l.secondary.isNull()) {
        const QString second = oneLine(l.secondaryText);
        text(l.secondary, second, s.caption, Qt::AlignLeading, ccDirOf(second), &s.captionMetrics);
    }

    const TextStyle body = s.body.withColor(c.unreadCount > 0 ? AppColors::ink : AppColors::muted);
    QRectF messageRect = l.message;
    QString message = oneLine(l.messageText);
    if (texts && messageRect.width() >= 1 && message.startsWith(kSparkle) && message.size() > kSparkle.size()) {
        // The sparkle before an automatic reply has a layout of its own, at the text's leading side:
        // Qt decodes a colour emoji's picture again each time it shapes a text that holds one, and the
        // message after it changes with every live event.
        const qreal lead = qMin(widthOf(Measured::Body, kSparkle), messageRect.width());
        const bool rtl = l.messageDirection == Qt::RightToLeft;
        // In a message box from 70 to 270 with a sparkle 18 wide, left to right the sparkle takes
        // 70 to 88 and the message 88 to 270. Right to left it takes 252 to 270 and the message 70
        // to 252.
        const QRectF sparkle(rtl ? messageRect.right() - lead : messageRect.left(), messageRect.top(), lead,
                             messageRect.height());
        text(sparkle, kSparkle, body, Qt::AlignLeading, l.messageDirection, nullptr);
        messageRect = rtl ? messageRect.adjusted(0, 0, -lead, 0) : messageRect.adjusted(lead, 0, 0, 0);
        message = message.mid(kSparkle.size());
    }
    // A column the badges filled leaves the message no room: an elided run would spill out of it.
    if (messageRect.width() >= 1) text(messageRect, message, body, Qt::AlignLeading, l.messageDirection, &s.bodyMetrics);

    if (!l.draftChip.isNull()) {
        paintChip(p, l.draftChip, AppColors::gold, 0.14, 0.25, kChipHeight / 2);
        Icons::paint(p, l.draftChip, Icon::aiDraft, 11, AppColors::gold);
    }
    if (!l.modeBadge.isNull()) {
        // Without its word the badge is 18 by 18, and half of that as the radius makes it a dot.
        paintChip(p, l.modeBadge, l.modeColor, 0.14, 0.22, l.modeText.isEmpty() ? kChipHeight / 2 : 8);
        if (!l.modeText.isEmpty())
            text(l.modeBadge, l.modeText, s.mode.withColor(l.modeColor), Qt::AlignHCenter, Qt::LeftToRight, nullptr);
    }
    if (!l.unreadBadge.isNull()) {
        paintChip(p, l.unreadBadge, AppColors::gold, 1, 0, kChipHeight / 2);
        text(l.unreadBadge, l.unreadText, s.unread, Qt::AlignHCenter, Qt::LeftToRight, nullptr);
    }
}

// An Instagram picture is found by the conversation's own reference, any other by the phone in the
// provider. An empty address means no picture.
QString InboxRowDelegate::pictureUrl(const Conversation& c) const
{
    if (c.isInstagram()) {
        const QString ref = c.avatarRef.value_or(QString());
        return ref.isEmpty() ? QString() : APIService::igAvatarUrl(ref);
    }
    const InboxProvider* inbox = m_model->inbox();
    return inbox ? inbox->avatarFor(c.customerPhone).value_or(QString()) : QString();
}

// The same choice as the overload above, read from the compact row without building a
// Conversation; the two have to be changed together.
QString InboxRowDelegate::pictureUrl(const InboxRow& row) const
{
    if (row.isInstagram()) {
        const QStringView ref = row.avatarRef();
        return ref.isEmpty() ? QString() : APIService::igAvatarUrl(ref.toString());
    }
    const InboxProvider* inbox = m_model->inbox();
    return inbox ? inbox->avatarFor(row.customerPhone()).value_or(QString()) : QString();
}

// Does not wait for a picture: it returns the loaded one, or a null image after starting the load.
// The end of the load repaints the viewport, which asks here again.
QImage InboxRowDelegate::pictureFor(const QString& url) const
{
    if (url.isEmpty()) return {};
    ImageLoader& loader = ImageLoader::instance();
    // Decoded no larger than the avatar's square on the list's screen.
    const int edge = int(std::ceil(kAvatar * (m_view ? m_view->devicePixelRatioF() : 1)));
    if (auto hit = loader.cached(url, edge)) return *hit;
    // An address noted here is not requested again, so a load that failed is not repeated with
    // every paint.
    if (!m_requested.contains(url) && m_view) {
        m_requested.insert(url);
        QPointer<QWidget> view = m_view;
        cc::whenDone(loader.load(url, edge), m_view, [view](QFuture<QImage>) {
            if (auto* list = qobject_cast<QAbstractScrollArea*>(view.data())) list->viewport()->update();
        });
    }
    return {};
}

// Has to run before the rows of a paint are drawn: lookAt dates them by m_nowMs, and trimPictures
// spares those marked with the current m_paints. The cap is reckoned with the smaller row height,
// which gives the larger number of rows.
void InboxRowDelegate::takeNow(int viewportHeight)
{
    m_nowMs = m_clock ? m_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    ++m_paints;
    // The rows of a screen and a few more: those that just left it come back first.
    if (viewportHeight > 0) m_pictureCap = viewportHeight / rowHeight(false) + 6;
}

namespace {
// How far a row's drawing reaches beyond its panel: the avatar's glow, past the panel's padding.
int pictureMargin()
{
    // The padding of 12 already holds part of the glow, so only the excess counts: a reach of 20
    // would give 8, a reach of 10 gives 0.
    static const int margin =
        int(std::ceil(qMax<qreal>(0, CCPaint::shadowReach(AppColors::avatarGlow(AppColors::gold)) - kPadY)));
    return margin;
}
} // namespace

// Sets ageText in every case, empty if need be; paintPictured relies on that when it reads it.
InboxRowDelegate::Look InboxRowDelegate::lookAt(int row, const InboxRow& compact) const
{
    Look look;
    if (const InboxProvider* inbox = m_model->inbox()) look.ai = inbox->ai();
    look.selectedKey = m_selectedKey;
    look.ageText = m_model->ageTextAt(row, m_nowMs);
    look.picture = pictureFor(pictureUrl(compact));
    return look;
}

// Draws a row from its kept picture and makes that anew when one of its inputs has changed. It
// returns false with nothing drawn when the area does not lie on whole device pixels, and paint()
// then draws directly. Anything new that paintRow shows has to be compared here too, or old
// pictures would stay.
bool InboxRowDelegate::paintPictured(QPainter& painter, const QRectF& item, int row, const InboxRow& compact,
                                     Qt::LayoutDirection direction) const
{
    const int margin = pictureMargin();
    // The panel (the item without its side insets and gap), grown by the glow's margin on all four
    // sides.
    const QRectF area = item.adjusted(kSideInset - margin, -margin, margin - kSideInset, margin - kGap);
    if (!CCPaint::onWholePixels(painter, area)) return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QSizeF pixels = area.size() * ratio;

    const Look look = lookAt(row, compact);
    const InstanceAiState& ai = look.ai;
    const QString& age = *look.ageText;
    const QImage& picture = look.picture;
    const bool selected = m_selectedKey && InboxPage::isKeyOf(compact, *m_selectedKey);
    const quint64 revision = m_model->revisionAt(row);
    // Looked up by the row's address. Should another row come to stand there, its revision differs
    // and the picture is made again.
    auto it = m_pictures.find(&compact);
    bool grew = true;
    if (it == m_pictures.end()) {
        // A row drawn for the first time is drawn directly and noted; its picture is made when it is
        // drawn again (a list shown once keeps no pictures, a list that changes keeps them).
        m_pictures.insert(&compact, RowPicture{QImage(), revision, item.size(), ratio, direction, selected, ai, age,
                                               picture.cacheKey(), m_paints});
        paintRow(painter, item, m_model->conversationAt(row), look, direction, &m_texts);
    } else {
        if (it->image.isNull() || it->revision != revision || it->item != item.size() || it->ratio != ratio ||
            it->direction != direction || it->selected != selected || !(it->ai == ai) || it->ageText != age ||
            it->picture != picture.cacheKey()) {
            // Added only on the way from no picture to a picture, so no row is listed twice.
            if (it->image.isNull()) m_pictured.append(&compact);
            *it = RowPicture{QImage(pixels.toSize(), QImage::Format_ARGB32_Premultiplied), revision, item.size(), ratio,
                             direction, selected, ai, age, picture.cacheKey(), 0};
            it->image.setDevicePixelRatio(ratio);
            it->image.fill(Qt::transparent);
            QPainter p(&it->image);
            // Puts the area's corner at the picture's origin, so paintRow can go on using the
            // item's coordinates.
            p.translate(-area.topLeft());
            paintRow(p, item, m_model->conversationAt(row), look, direction, &m_texts);
        } else {
            grew = false;
        }
        it->used = m_paints;
        painter.drawImage(area.topLeft(), it->image);
    }
    // A reused picture adds nothing, so the bounds are looked at only after a row was noted or
    // drawn again.
    if (grew) trimPictures();
    return true;
}

void InboxRowDelegate::trimPictures() const
{
    // Beyond the cap, the pictures of the rows drawn longest ago go (not those drawn in this paint);
    // the rows stay noted, so that one coming back into view (a live message moves it to the top) is
    // pictured at once, up to a bound of their own.
    constexpr qsizetype kNoted = 1024;
    const auto usedOf = [this](const InboxRow* row) { return m_pictures.constFind(row)->used; };
    while (m_pictured.size() > m_pictureCap) {
        const auto oldest = std::min_element(m_pictured.begin(), m_pictured.end(),
                                             [&](const InboxRow* a, const InboxRow* b) { return usedOf(a) < usedOf(b); });
        // If even the oldest was drawn in this paint, all were. Stopping here, above the cap if
        // need be, keeps the rows of one screen from pushing each other out.
        if (usedOf(*oldest) == m_paints) break;
        m_pictures.find(*oldest)->image = QImage();
        m_pictured.erase(oldest);
    }
    while (m_pictures.size() > kNoted) {
        const auto oldest = std::min_element(m_pictures.begin(), m_pictures.end(),
                                             [](const RowPicture& a, const RowPicture& b) { return a.used < b.used; });
        // A row has to leave both lists together: usedOf looks up each row of m_pictured in
        // m_pictures without testing that it is there.
        if (!oldest->image.isNull()) m_pictured.removeOne(oldest.key());
        m_pictures.erase(oldest);
    }
}

void InboxRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRectF item(option.rect);
    switch (m_model->kindAt(index.row())) {
    case InboxListModel::Kind::Row: {
        const Qt::LayoutDirection direction = option.direction;
        const InboxRow* compact = m_model->inboxRowAt(index.row());
        if (!compact) break;
        // A row being swiped is drawn directly, since its offset changes with each move of the
        // mouse.
        const bool swiped = !m_swipeKey.isEmpty() && m_swipeOffset != 0 && InboxPage::isKeyOf(*compact, m_swipeKey);
        if (!swiped && paintPictured(*painter, item, index.row(), *compact, direction)) break;
        const Conversation c = m_model->conversationAt(index.row());
        const Look look = lookAt(index.row(), *compact);
        if (swiped) {
            // The red panel stays in the row's place, and only the row is shifted over it, between
            // the save and the restore.
            const QRectF panel = item.adjusted(kSideInset, 0, -kSideInset, -kGap);
            paintSwipeBackground(*painter, panel, direction);
            painter->save();
            painter->translate(m_swipeOffset, 0);
        }
        paintRow(*painter, item, c, look, direction, &m_texts);
        if (swiped) painter->restore();
        break;
    }
    case InboxListModel::Kind::Spinner: {
        const QRectF spinner(item.center().x() - 10, item.center().y() - 10, 20, 20);
        BusySpinner::paint(*painter, spinner, AppColors::gold, m_spinnerAngle);
        break;
    }
    case InboxListModel::Kind::Footer:
        break;
    }
}

// ---- view

InboxListView::InboxListView(InboxListModel* model, QWidget* parent)
    : QListView(parent), m_model(model), m_delegate(new InboxRowDelegate(model, this))
{
    setObjectName(QStringLiteral("inboxList"));
    setItemDelegate(m_delegate);
    setModel(model);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);  // the arrow keys belong to the host
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    m_spinnerTimer = new QTimer(this);
    m_spinnerTimer->setInterval(kSpinnerTickMs);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        // 18 degrees every 50 ms: 20 ticks, or one second, for a full turn.
        m_spinAngle = std::fmod(m_spinAngle + 18, 360.0);
        m_delegate->setSpinnerAngle(m_spinAngle);
        // Only the spinner's own item is repainted; it comes right after the shown rows.
        if (m_model->showsSpinner()) viewport()->update(visualRect(m_model->index(m_model->visibleCount())));
    });
    // A swipe that is already settling is left alone here, because the end of settle() looks the
    // row up again and resets it.
    const auto followRows = [this] {
        updateSpinner();
        // A row that left the list is no longer swiped.
        if (!m_swipeKey.isEmpty() && m_model->rowOfKey(m_swipeKey) < 0 && !m_settle) resetSwipe();
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, followRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, followRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { updateSpinner(); });
    // The rows below it moved: laid out again (the offsets are the model's, so this only places them).
    connect(m_model, &InboxListModel::itemHeightChanged, this, [this] { scheduleDelayedItemsLayout(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit scrolled(); });
    connect(&Motion::instance(), &Motion::reducedChanged, this, [this] { updateSpinner(); });
}

InboxListView::~InboxListView() = default;

QRect InboxListView::panelRect(int row) const
{
    const QRect item = visualRect(m_model->index(row));
    return item.adjusted(int(InboxRowDelegate::kSideInset), 0, -int(InboxRowDelegate::kSideInset),
                         -int(InboxRowDelegate::kGap));
}

// Walks only the rows on screen, widened by the glow's margin, because the glow of a row just
// outside reaches into view. Each match is repainted with that margin for the same reason.
void InboxListView::updateRowsKeyed(const QStringList& keys)
{
    if (keys.isEmpty()) return;
    const int margin = pictureMargin();
    const qint64 top = verticalOffset();
    const int height = viewport()->height();
    for (int row = std::max(0, m_model->itemAtOffset(std::max<qint64>(0, top - margin))); row < m_model->rowCount(); ++row) {
        const QRect item = visualRect(m_model->index(row));
        if (item.top() > height + margin) break;
        const InboxRow* compact = m_model->kindAt(row) == InboxListModel::Kind::Row ? m_model->inboxRowAt(row) : nullptr;
        if (!compact) continue;
        if (std::any_of(keys.begin(), keys.end(), [compact](const QString& key) { return InboxPage::isKeyOf(*compact, key); }))
            viewport()->update(item.adjusted(0, -margin, 0, margin));
    }
}

// A running timer is not started again, as that would begin its interval anew. With reduced motion
// the spinner is still drawn but stands still.
void InboxListView::updateSpinner()
{
    const bool run = m_model->showsSpinner() && isVisible() && !Motion::reduced();
    if (run && !m_spinnerTimer->isActive()) m_spinnerTimer->start();
    if (!run) m_spinnerTimer->stop();
}

// Starts at the item under the top of the area to be painted and adds up heights from there, so
// the cost follows the rows uncovered and not the length of the list.
void InboxListView::paintEvent(QPaintEvent* event)
{
    m_delegate->takeNow(viewport()->height());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int top = verticalOffset();
    const int items = m_model->rowCount();
    int row = m_model->itemAtOffset(qint64(top) + area.top());
    // No item there: the area lies wholly below the end of the list.
    if (row < 0) return;
    qint64 y = m_model->offsetAt(row) - top;
    for (; row < items && y <= area.bottom(); ++row) {
        const int height = m_model->heightAt(row);
        option.rect = QRect(0, int(y), viewport()->width(), height);
        m_delegate->paint(&painter, option, m_model->index(row));
        y += height;
    }
}

// Taken from the model's offsets, as are paintEvent, indexAt and scrollTo; these have to agree, or
// clicks would land on other rows than the ones drawn. The box is in viewport coordinates and may
// lie outside it.
QRect InboxListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model) return {};
    const int row = index.row();
    return QRect(0, int(m_model->offsetAt(row) - verticalOffset()), viewport()->width(), m_model->heightAt(row));
}

QModelIndex InboxListView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width()) return {};
    const int row = m_model->itemAtOffset(qint64(point.y()) + verticalOffset());
    return row < 0 ? QModelIndex() : m_model->index(row);
}

void InboxListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_model) return;
    // The range follows rows that came since the last layout.
    updateGeometries();
    const qint64 top = m_model->offsetAt(index.row());
    const qint64 height = m_model->heightAt(index.row());
    const qint64 shown = viewport()->height();
    const qint64 value = verticalOffset();
    qint64 target = value;
    // Centring an item of 80 at 1000 in a viewport of 500 gives 1000 + (80 - 500) / 2 = 790.
    switch (hint) {
    case PositionAtTop:
        target = top;
        break;
    case PositionAtBottom:
        target = top + height - shown;
        break;
    case PositionAtCenter:
        target = top + (height - shown) / 2;
        break;
    case EnsureVisible:
        // In a viewport of 500 scrolled to 100, an item from 580 to 660 ends past 600, so the
        // target is 160. An item taller than the viewport is shown from its top, which is what the
        // min is for. An item wholly in view leaves the value alone.
        if (top < value) target = top;
        else if (top + height > value + shown) target = std::min(top, top + height - shown);
        break;
    }
    verticalScrollBar()->setValue(int(std::clamp<qint64>(target, 0, verticalScrollBar()->maximum())));
}

int InboxListView::verticalOffset() const { return verticalScrollBar()->value(); }

// Content of 1200 in a viewport of 500 can scroll by 700; content that fits gives a range of 0.
// The call goes past QListView, which would set the range from a layout of its own.
void InboxListView::updateGeometries()
{
    const qint64 content = m_model->offsetAt(m_model->rowCount());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, int(std::clamp<qint64>(content - viewport()->height(), 0, INT_MAX)));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void InboxListView::scrollContentsBy(int dx, int dy)
{
    // What stays on screen is moved, and only the band it uncovers is painted.
    viewport()->scroll(dx, dy);
}

void InboxListView::doItemsLayout()
{
    // The list view's own layout would measure every item; the offsets are the model's.
    QAbstractItemView::doItemsLayout();
}

void InboxListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Goes past QListView's handling, which serves the layout not used here. A change of height
    // comes separately, through itemHeightChanged.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void InboxListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    updateSpinner();
}

void InboxListView::hideEvent(QHideEvent* event)
{
    QListView::hideEvent(event);
    m_delegate->forgetPictures();
    updateSpinner();
}

// Notes the conversation's key rather than its row, since live events may move rows before the
// release. A press on no conversation is taken too, but its empty key leads to neither a swipe nor
// a tap. While a swipe settles, no new one can begin.
void InboxListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_settle) return QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    m_pressKey = index.isValid() ? index.data(InboxListModel::KeyRole).toString() : QString();
    event->accept();
}

void InboxListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) return QListView::mouseMoveEvent(event);
    const QPoint delta = event->position().toPoint() - m_pressPos;
    // The distance runs from the press, not from the last move. 9 across and 4 down starts a
    // swipe; 8 across, or 12 across and 12 down, does not. Once begun it goes on whatever way the
    // drag turns, since m_swipeKey is then set.
    if (m_swipeKey.isEmpty()) {
        // A drag becomes a swipe once it is clearly sideways; vertical drags are the pull's.
        if (m_pressKey.isEmpty() || std::abs(delta.x()) <= kSwipeSlop || std::abs(delta.x()) <= std::abs(delta.y()))
            return;
        const int row = m_model->rowOfKey(m_pressKey);
        if (row < 0) return;
        m_swipeKey = m_pressKey;
        // Taken once at the start, so the distance that dismisses does not change during the drag.
        m_swipeWidth = panelRect(row).width();
    }
    setOffset(swipeOffset(delta.x(), SwipeDirection::EndToStart, layoutDirection()));
    event->accept();
}

void InboxListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) return QListView::mouseReleaseEvent(event);
    m_pressed = false;
    const QPoint delta = event->position().toPoint() - m_pressPos;
    event->accept();
    if (!m_swipeKey.isEmpty()) {
        if (swipeDismisses(delta.x(), m_swipeWidth, SwipeDirection::EndToStart, layoutDirection())) {
            // Far enough to carry the card wholly out of view, towards the side it is already
            // shifted to.
            const qreal out = viewport()->width() + InboxRowDelegate::kSideInset;
            settle(m_offset < 0 ? -out : out, true);
        } else {
            settle(0, false);
        }
        return;
    }
    if (m_pressKey.isEmpty() || delta.manhattanLength() > QApplication::startDragDistance()) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Another conversation may have moved under the pointer since the press; that one was not
    // tapped.
    if (!index.isValid() || index.data(InboxListModel::KeyRole).toString() != m_pressKey) return;
    const QRect panel = panelRect(index.row());
    // A release in the gap or the side insets is no tap.
    if (!panel.contains(event->position().toPoint())) return;
    const Conversation tapped = m_model->conversationAt(index.row());
    emit rowTapped(tapped);
}

void InboxListView::wheelEvent(QWheelEvent* event)
{
    const int before = verticalScrollBar()->value();
    QListView::wheelEvent(event);
    // Where the list cannot move (its rows fit), a turn of the wheel still counts as scrolling.
    if (verticalScrollBar()->value() == before) emit scrolled();
}

void InboxListView::setOffset(qreal offset)
{
    m_offset = offset;
    m_delegate->setSwipe(m_swipeKey, offset);
    viewport()->update();
}

void InboxListView::settle(qreal target, bool dismissing)
{
    // The row is looked up again, as the list may have changed while the card moved. If it is
    // gone, or the card only sprang back, nothing is emitted.
    auto finish = [this, dismissing] {
        const int row = m_model->rowOfKey(m_swipeKey);
        if (!dismissing || row < 0) return resetSwipe();
        const Conversation swiped = m_model->conversationAt(row);
        // The conversation is read before this, which clears the key it was found by. The signal
        // comes last, so its handler finds no swipe under way.
        resetSwipe();
        emit rowSwiped(swiped);
    };
    // With reduced motion the same end is reached at once.
    if (Motion::reduced()) {
        setOffset(target);
        return finish();
    }
    auto* animation = new QVariantAnimation(this);
    // Set for as long as the card moves: mousePressEvent and the handler of removed rows look at
    // it.
    m_settle = animation;
    animation->setStartValue(m_offset);
    animation->setEndValue(target);
    animation->setDuration(kSettleMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, finish);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Leaves the press itself noted. When a row vanishes in the middle of a drag, later moves find no
// row for m_pressKey and start nothing.
void InboxListView::resetSwipe()
{
    m_swipeKey.clear();
    m_offset = 0;
    m_swipeWidth = 0;
    m_delegate->setSwipe(QString(), 0);
    viewport()->update();
}
