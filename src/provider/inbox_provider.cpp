/*
 * Keeps the shown conversation rows in step with backend pages, live events and local edits. Each
 * row is one heap entry, owned by the order and also pointed at by up to two lookup tables, so
 * order and tables must change together. Page replies arrive by callback, are decoded into a
 * PageRows store, filtered by _readPage and handed over to the order; a reply with an outdated
 * generation is dropped. Live events find their row by phone digits and replace it, or ask for
 * page 1 again. A change that shifts rows runs as announce, mutate, report, notify.
 */
#include "provider/inbox_provider.h"

#include "api/socket_service.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "platform/future_utils.h"

#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// Room between neighbouring stamps, so that a restored row usually fits between two without
// renumbering the rest.
constexpr qint64 kStampGap = qint64(1) << 20;

const QString kInstagram = QStringLiteral("instagram");

} // namespace

// Leaves getConversations empty on purpose of the choice in _fetchPage: with it unset, pages come
// through getConversationRows, which reads rows while decoding.
InboxProvider::Backend InboxProvider::Backend::apiService()
{
    Backend backend;
    backend.getConversationRows = &APIService::getConversationRows;
    backend.getAvatars = &APIService::getAvatars;
    backend.deleteConversation = &APIService::deleteConversation;
    backend.igDeleteConversation = &APIService::igDeleteConversation;
    return backend;
}

InboxProvider::InboxProvider(QObject* parent) : InboxProvider(Backend::apiService(), parent) {}

InboxProvider::InboxProvider(Backend backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

// The order holds raw pointers, so the rows are freed here; replies still on their way find their
// QPointer null and touch nothing.
InboxProvider::~InboxProvider() { clearRows(); }

// The clock must be callable: refresh and applyInboundEvent call it without a test. It also
// measures how long a first page has been on its way.
void InboxProvider::setClock(Clock clock) { m_clock = std::move(clock); }

void InboxProvider::notify()
{
    if (!m_disposed) emit changed();
}

void InboxProvider::announce(RowsChange::Kind kind, int first, int count, int to)
{
    if (!m_disposed) emit rowsAboutToChange(RowsChange{kind, first, count, to});
}

void InboxProvider::report(RowsChange::Kind kind, int first, int count, int to)
{
    if (!m_disposed) emit rowsChanged(RowsChange{kind, first, count, to});
}

// Silences the signals and stops automatic reloads. A reply already on its way is still applied to
// the rows, just without telling anyone.
void InboxProvider::dispose() { m_disposed = true; }

void InboxProvider::followReconnects(SocketService* session)
{
    // Dropping the old link first keeps one reconnect from causing two reloads when a session is
    // followed twice. On a connection that was never made this does nothing.
    disconnect(m_reconnects);
    if (!session) return;
    m_reconnects = connect(session, &SocketService::reconnected, this, [this] {
        if (!m_disposed) _reloadFirstPage();
    });
}

void InboxProvider::clearSession()
{
    // Two counters because replies are checked against different ones: page replies against the
    // generation, which refresh also moves, and avatar replies against the session, so that a mere
    // refresh does not throw avatar answers away.
    ++m_generation;
    ++m_session;
    // Announced while the old rows still stand, so a listener can let go of them before clearRows
    // deletes them.
    announce(RowsChange::Kind::Reset);
    clearRows();
    m_loading = false;
    m_loadFailed = false;
    m_loadError.clear();
    m_loadingMore = false;
    m_reloadStale = false;
    m_total = 0;
    m_leftOut = 0;
    m_page = 1;
    m_filter = QStringLiteral("all");
    m_ai = kDefaultInstanceAiState;
    m_avatars.clear();
    m_unsent.clear();
    m_pendingDeletes.clear();
    m_hiddenPending.clear();
    report(RowsChange::Kind::Reset);
    notify();
}

// Other scripts' digits are dropped as well, as in DigitsKey, so both sides of a look-up agree:
// "+49 (30) 12" gives "493012".
QString InboxProvider::_digitsOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (ch >= u'0' && ch <= u'9') out.append(ch);
    return out;
}

namespace {
// The prefix keeps an Instagram id made of digits apart from a phone with the same digits. "+1
// 555" gives "wa:1555".
QString keyFrom(bool instagram, QStringView conversationId, QStringView phone)
{
    if (instagram) return conversationId.isEmpty() ? QString() : QStringLiteral("ig:").append(conversationId);
    QString key = QStringLiteral("wa:");
    key.reserve(3 + phone.size());
    for (const QChar ch : phone)
        if (ch >= u'0' && ch <= u'9') key.append(ch);
    // The prefix alone is three characters long, so a longer key proves that at least one digit
    // was found.
    return key.size() > 3 ? key : QString();
}
} // namespace

QString InboxProvider::keyOf(const Conversation& c)
{
    // The temporary text from value_or lives to the end of this statement, and keyFrom copies what
    // it reads, so the view does not outlive it.
    return keyFrom(c.isInstagram(), c.conversationId.value_or(QString()), c.customerPhone);
}

QString InboxProvider::keyOf(const InboxRow& row) { return keyFrom(row.isInstagram(), row.conversationId(), row.customerPhone()); }

// ---- reading

QList<Conversation> InboxProvider::conversations() const
{
    // Builds the full record of every row, so its cost grows with the list; at() or row() suit
    // readers of single rows.
    QList<Conversation> out;
    out.reserve(qsizetype(m_order.size()));
    m_order.forEach([&out](const Entry* e) { out.append(e->row.conversation()); });
    return out;
}

std::optional<QString> InboxProvider::avatarFor(QStringView phone) const
{
    const AvatarBook::Key key = m_avatars.keyOf(phone);
    return key ? m_avatars.addressOf(key) : std::nullopt;
}

bool InboxProvider::avatarAsked(QStringView phone) const
{
    const AvatarBook::Key key = m_avatars.keyOf(phone);
    return key && m_avatars.asked(key);
}

// ---- the row store and its index

size_t InboxProvider::DigitsKey::hashOf(QStringView text)
{
    size_t h = 14695981039346656037ull;  // FNV-1a over the digits
    // Punctuation is skipped so that "+1 (555)" and "1555" hash alike, as DigitsKey::matches
    // treats them as equal.
    for (const QChar ch : text)
        if (ch >= u'0' && ch <= u'9') h = (h ^ ch.unicode()) * 1099511628211ull;
    // The table picks a slot from the low bits alone; this folds higher bits into them.
    return h ^ (h >> 29);
}

// Compares without building a digit string: k counts the digits matched so far. A row with "+1 23"
// matches "123", fails against "12" at its third digit, and fails against "1234" because k ends at
// 3. The text looked for must already be bare digits, since a "+" in it would match nothing.
bool InboxProvider::DigitsKey::matches(const Entry& e, QStringView digits)
{
    qsizetype k = 0;
    for (const QChar ch : e.row.customerPhone()) {
        if (ch < u'0' || ch > u'9') continue;
        if (k == digits.size() || digits[k] != ch) return false;
        ++k;
    }
    return k == digits.size();
}

namespace {
// Decides membership in the digits table. index, unindex and the counting in appendEntries share
// this test and must keep agreeing, or a row would be looked for in a table it never entered.
bool hasDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}
} // namespace

// The caller owns the result until it joins a PageRows store or the order.
InboxProvider::Entry* InboxProvider::makeEntry(const Conversation& row, qint64 stamp)
{
    return new Entry{InboxRow(row), stamp};
}

// A row can stand in both tables, one or neither, and its channel plays no part. Call once per
// entry: the table does not check for duplicates.
void InboxProvider::index(Entry* e)
{
    if (hasDigit(e->row.customerPhone())) m_byDigits.insert(e);
    if (!e->row.conversationId().isEmpty()) m_byId.insert(e);
    if (e->row.unreadCount() > 0) ++m_unreadRows;
}

// Must run while the row still has the phone, id and unread count it was indexed with, because the
// tables hash the key afresh from the row to find its slot.
void InboxProvider::unindex(Entry* e)
{
    if (hasDigit(e->row.customerPhone())) m_byDigits.remove(e);
    if (!e->row.conversationId().isEmpty()) m_byId.remove(e);
    if (e->row.unreadCount() > 0) --m_unreadRows;
}

namespace {
// The highest standing row with this key; nothing for an empty key.
template <class E, class K>
E* highestIn(const DerivedKeyIndex<E, K>& index, const QString& key)
{
    E* best = nullptr;
    if (!key.isEmpty())
        index.forEach(key, [&best](E* e) {
            // Several rows may share a key, and the table yields them in slot order, so the stamp
            // decides which one stands highest.
            if (!best || e->stamp > best->stamp) best = e;
        });
    return best;
}
} // namespace

// Expects bare digits; callers with a raw phone pass it through _digitsOnly first.
InboxProvider::Entry* InboxProvider::firstByDigits(const QString& digits) const { return highestIn(m_byDigits, digits); }

InboxProvider::Entry* InboxProvider::firstById(const QString& id) const { return highestIn(m_byId, id); }

InboxProvider::Entry* InboxProvider::findForDelete(const Conversation& c) const
{
    // Instagram rows by their id among Instagram rows, the others by phone digits among the others; an
    // empty key matches nothing.
    const bool instagram = c.isInstagram();
    const QString key = instagram ? c.conversationId.value_or(QString()) : _digitsOnly(c.customerPhone);
    if (key.isEmpty()) return nullptr;
    Entry* best = nullptr;
    const auto consider = [&best, instagram](Entry* e) {
        // The channel is tested because the tables mix channels: an Instagram row whose phone has
        // digits is also in the digits table.
        if (e->row.isInstagram() == instagram && (!best || e->stamp > best->stamp)) best = e;
    };
    if (instagram) m_byId.forEach(key, consider);
    else m_byDigits.forEach(key, consider);
    return best;
}

// Binary search by stamp: the number of rows with a larger stamp is the position. With stamps 0,
// -1048576 and -2097152, the entry stamped -1048576 has one row above it and so stands at 1. The
// entry must be in the order, with stamps strictly decreasing.
int InboxProvider::positionOf(const Entry* e) const
{
    const qint64 stamp = e->stamp;
    return m_order.partitionPoint([stamp](const Entry* x) { return x->stamp > stamp; });
}

// Deletes the entries before emptying the tables, which works because clearing a table drops its
// pointers without reading the rows. Paging and totals are left to the caller.
void InboxProvider::clearRows()
{
    m_order.forEach([](Entry* e) { delete e; });
    m_order.clear();
    m_byDigits.clear();
    m_byId.clear();
    m_unreadRows = 0;
    m_topStamp = 0;
    m_bottomStamp = 0;
}

// The stamp 0 is a placeholder; appendEntry sets the real one.
void InboxProvider::appendRow(const Conversation& row) { appendEntry(makeEntry(row, 0)); }

// Takes ownership of the entry. Stamps run downwards from 0, one gap per row: 0, -1048576,
// -2097152.
void InboxProvider::appendEntry(Entry* e)
{
    const qint64 stamp = m_order.empty() ? 0 : m_bottomStamp - kStampGap;
    // A first row is top and bottom at once.
    if (m_order.empty()) m_topStamp = stamp;
    m_bottomStamp = stamp;
    e->stamp = stamp;
    m_order.push_back(e);
    index(e);
}

// Spreads the rows a full gap apart again without changing their order, so positions and both
// tables stay valid.
void InboxProvider::restamp()
{
    qint64 stamp = 0;
    m_order.forEach([&stamp](Entry* e) {
        e->stamp = stamp;
        stamp -= kStampGap;
    });
    m_topStamp = 0;
    // The loop ends one gap past the last row, so that step is taken back: three rows leave stamp
    // at -3145728 and the bottom at -2097152.
    m_bottomStamp = m_order.empty() ? 0 : stamp + kStampGap;
}

void InboxProvider::insertRow(const Conversation& row, int position)
{
    position = std::clamp(position, 0, count());
    // Handling the end here means that a position other than 0 has a neighbour on both sides
    // below.
    if (m_order.empty() || position == count()) {
        appendRow(row);
        return;
    }
    qint64 stamp = 0;
    if (position == 0) {
        stamp = m_topStamp + kStampGap;
    } else {
        const qint64 above = m_order[position - 1]->stamp;
        const qint64 below = m_order[position]->stamp;
        // Stamps 5 and 4 leave no whole number between them. Inserting twenty times at one spot
        // can use up a fresh gap of 1048576, as each insert halves it. After restamp the gaps are
        // full again, so the repeated call does not come back here.
        if (above - below < 2) {
            restamp();
            return insertRow(row, position);
        }
        // Halfway between the neighbours: between 0 and -1048576 the new row gets -524288.
        stamp = below + (above - below) / 2;
    }
    if (position == 0) m_topStamp = stamp;
    Entry* e = makeEntry(row, stamp);
    m_order.insert(position, e);
    index(e);
}

// The position is looked up first, while the entry is still in the order, and the delete comes
// last because both the search and unindex read the entry. The pointer is dead afterwards.
void InboxProvider::eraseEntry(Entry* e)
{
    const int pos = positionOf(e);
    unindex(e);
    m_order.take(pos);
    if (m_order.empty()) {
        m_topStamp = m_bottomStamp = 0;
    } else {
        m_topStamp = m_order.front()->stamp;
        // Both ends are read again, since the erased row may have been either one; a stale bottom
        // stamp would merely widen the next gap, but a wrong order of stamps would break
        // positionOf.
        m_bottomStamp = m_order.back()->stamp;
    }
    delete e;
}

// The entry keeps its address and stamp, so the order and the tables need no update. That holds
// only while phone and id stay the same: a changed key would leave the entry in a slot that
// look-ups for the new key do not probe.
void InboxProvider::replaceRow(Entry* e, const Conversation& row)
{
    // copyWith never changes a row's phone or id, so only the unread count is re-indexed.
    if (e->row.unreadCount() > 0) --m_unreadRows;
    e->row = InboxRow(row);
    if (e->row.unreadCount() > 0) ++m_unreadRows;
}

void InboxProvider::moveToTop(Entry* e)
{
    const int pos = positionOf(e);
    if (pos > 0) {
        // Its new stamp keeps the order sorted.
        m_order.move(pos, 0);
        // One gap above the old top keeps the stamps strictly decreasing. Until the next line
        // runs, the order is not sorted, so no position may be looked up in between.
        m_topStamp += kStampGap;
        e->stamp = m_topStamp;
        // When the last row moved up, the row before it is the new bottom. With stamps 0, -1048576
        // and -2097152, moving the third gives it 1048576 and makes -1048576 the bottom stamp.
        if (pos == count() - 1) m_bottomStamp = m_order.back()->stamp;
    }
}

// Accepts null from a look-up that found no row. The change returns nothing when the row already
// has the value, and then no signal goes out.
void InboxProvider::changeRow(Entry* e, const std::function<std::optional<Conversation>(const Conversation&)>& change)
{
    if (!e) return;
    const auto next = change(e->row.conversation());
    if (!next) return;
    replaceRow(e, *next);
    report(RowsChange::Kind::Changed, positionOf(e));
    notify();
}

// ---- pages

InboxProvider::PageRows::~PageRows() { clear(); }

// Frees just the entries not handed over: appendEntries empties the vector when it passes them to
// the order.
void InboxProvider::PageRows::clear()
{
    for (Entry* e : entries) delete e;
    entries.clear();
    dropped = 0;
}

// The reader's callbacks share ownership of the store and do not use the provider, so rows may
// still be decoded after the provider is gone.
QFuture<ListedReply> InboxProvider::_fetchPage(int page, std::shared_ptr<PageRows> rows)
{
    // Each row becomes its compact entry as soon as it is decoded, so that a large page is never
    // held twice (the parsed reply beside the rows made of it).
    ListReader reader{[rows] { rows->clear(); },
                      [rows](const QJsonValue& element) {
                          // An element that is no row (or no JSON at all) is skipped, and counted.
                          std::optional<Conversation> c;
                          if (element.isObject()) c = Conversation::fromJson(element.toObject());
                          if (c) rows->entries.push_back(makeEntry(*c, 0));
                          else ++rows->dropped;
                      }};
    if (!m_backend.getConversations) return m_backend.getConversationRows(m_filter, page, std::move(reader));
    return cc::mapFuture(m_backend.getConversations(m_filter, page), [reader](ReplyMap map) {
        ListedReply reply;
        // The rows are taken out of the map before it is moved into the reply.
        reply.shape = ApiTransport::takeList(map, u"data", reader);
        reply.map = std::move(map);
        return reply;
    });
}

// Filters the store in place and deletes the rejected entries. On false the entries stay in the
// store for its owner to free. Rows without a key are kept, as there is nothing to compare them
// by.
bool InboxProvider::_readPage(const ListedReply& reply, PageRows& rows, bool appending, QSet<QString>& hidden) const
{
    // A body that cannot be read is a failed page, and so is one whose "data" holds no list or
    // none of whose rows can be read: never an empty one.
    if (!Reply::readable(reply.map) || reply.shape == ListShape::Other || (rows.entries.empty() && rows.dropped > 0))
        return false;
    QSet<QString> seen;
    auto kept = rows.entries.begin();
    for (Entry* e : rows.entries) {
        const QString key = keyOf(e->row);
        bool keep = true;
        if (!key.isEmpty()) {
            if (m_pendingDeletes.contains(key)) {
                hidden.insert(key);
                keep = false;
            } else if (appending) {
                // A next page can repeat a row that a live message moved up meanwhile; keep the shown one.
                keep = !seen.contains(key) && !findForDelete(e->row.conversation());
                seen.insert(key);
            }
        }
        if (keep) *kept++ = e;
        else delete e;
    }
    // The tail must be cut off: with B rejected from A, B, C the vector reads A, C, C, and
    // clearing it uncut would delete C twice.
    rows.entries.erase(kept, rows.entries.end());
    return true;
}

namespace {
// Tells a missing total from a total of 0: a first page takes a missing one as 0, a next page goes
// on from the total it has.
std::optional<int> totalOf(const ReplyMap& reply)
{
    const QJsonValue t = reply.value(u"total");
    if (!t.isDouble()) return std::nullopt;
    return JsonRead::truncatedInteger(t);
}

} // namespace

void InboxProvider::appendEntries(PageRows& rows, std::vector<AvatarBook::Key>& fresh)
{
    // Every table takes its final size at once: a large page leaves no outgrown copies behind.
    size_t phones = m_byDigits.size(), ids = m_byId.size();
    for (const Entry* e : rows.entries) {
        // Counts by the same tests as index(), so each table is sized for the rows that will enter
        // it.
        phones += hasDigit(e->row.customerPhone());
        ids += !e->row.conversationId().isEmpty();
    }
    m_byDigits.reserve(phones);
    m_byId.reserve(ids);
    fresh.reserve(rows.entries.size());
    // The exchange passes ownership on: the store is left empty, so its later clear() cannot
    // delete rows the order now holds.
    for (Entry* e : std::exchange(rows.entries, {})) {
        appendEntry(e);
        claimAvatar(e->row.customerPhone(), fresh);
    }
}

// Everything that can fail is checked before the first member changes, so a refused or unreadable
// page leaves the current list whole.
bool InboxProvider::_applyFirstPage(const ListedReply& reply, PageRows& rows)
{
    if (!Reply::ok(reply.map)) return false;
    QSet<QString> hidden;
    if (!_readPage(reply, rows, false, hidden)) return false;  // the rows shown stay, and so does the page they reach
    m_page = 1;
    m_leftOut = rows.dropped;
    // Rows whose delete is still pending are counted by the backend but not shown.
    m_hiddenPending = hidden;
    // A backend total of 40 with 2 rows hidden gives 38. loadMore compares the shown rows with
    // this number, so counting hidden rows would keep it asking for more.
    m_total = std::max(0, totalOf(reply.map).value_or(0) - int(m_hiddenPending.size()));
    adoptAiFromResponse(reply.map);
    announce(RowsChange::Kind::Reset);
    clearRows();
    std::vector<AvatarBook::Key> fresh;
    appendEntries(rows, fresh);
    report(RowsChange::Kind::Reset);
    _fetchClaimed(std::move(fresh), false);
    return true;
}

void InboxProvider::_applyNextPage(const ListedReply& reply, PageRows& rows, int nextPage)
{
    if (!Reply::ok(reply.map)) return;
    QSet<QString> hidden;
    if (!_readPage(reply, rows, true, hidden)) return;
    const int hiddenBefore = int(m_hiddenPending.size());
    m_hiddenPending.unite(hidden);
    // A set counts a key hidden on two pages once. Without a total in the reply just the newly
    // hidden rows come off: 40 with the hidden keys growing from 1 to 3 gives 38.
    if (const auto t = totalOf(reply.map)) m_total = std::max(0, *t - int(m_hiddenPending.size()));
    else m_total = std::max(0, m_total - (int(m_hiddenPending.size()) - hiddenBefore));
    adoptAiFromResponse(reply.map);
    // Taken before the rows are appended, as the old count is the index of the first new row.
    const int first = count();
    const int added = int(rows.entries.size());
    if (added > 0) announce(RowsChange::Kind::Inserted, first, added);
    std::vector<AvatarBook::Key> fresh;
    appendEntries(rows, fresh);
    if (added > 0) report(RowsChange::Kind::Inserted, first, added);
    // Reached only for a page that was read, so after a failure the next loadMore asks for the
    // same page again. A page of nothing but repeats still moves the number on.
    m_page = nextPage;
    m_leftOut += rows.dropped;
    _fetchClaimed(std::move(fresh), false);
}

QFuture<void> InboxProvider::refresh(std::optional<QString> newFilter)
{
    if (newFilter) m_filter = *newFilter;
    // From here on every earlier page reply, first or next, fails the generation test and changes
    // nothing.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_loadingMore = false;  // a next page of the old list is dropped when it arrives
    m_reloadStale = false;  // this request is sent after every trigger so far
    m_reloadSentAt = m_clock();
    notify();

    // Resolved in the callback on every path, also for an outdated reply or a destroyed provider,
    // so a waiting caller is not left hanging.
    cc::Deferred<void> done;
    QPointer<InboxProvider> self(this);
    auto rows = std::make_shared<PageRows>();
    cc::onResult(_fetchPage(1, rows), [self, generation, done, rows](ListedReply reply) {
        if (self && generation == self->m_generation) {
            const bool taken = self->_applyFirstPage(reply, *rows);
            self->m_loadFailed = !taken;
            // Refusals are told by their "message" alone; an unreadable page has nothing to tell.
            self->m_loadError = taken || Reply::ok(reply.map) ? QString() : Reply::messageOnly(reply.map, QString());
            self->m_loading = false;
            if (!taken && !self->m_disposed) emit self->refreshFailed(self->m_loadError);
            self->notify();
            // The flag is taken down before the follow-up is sent: three events during one load
            // cost one more request, not three.
            if (std::exchange(self->m_reloadStale, false) && !self->m_disposed) self->refresh();
        }
        // Frees the entries of a dropped or unread page at once; after a page that was taken the
        // store is already empty.
        rows->clear();
        done.resolve();
    });
    return done.future();
}

void InboxProvider::_reloadFirstPage()
{
    // A burst of live events would otherwise send one request each, all but the last thrown away.
    // A reload on its way for longer than any request may take is given up for lost (its reply is
    // dropped should it come after all): the event must not wait behind it.
    if (m_loading && m_reloadSentAt.msecsTo(m_clock()) < HttpClient::requestDeadline().count()) m_reloadStale = true;
    else refresh();
}

QFuture<void> InboxProvider::loadMore()
{
    // With 25 rows of 40 this asks for page 2; with 40 of 40, or while any page is loading, the
    // caller gets a finished future and no request is sent.
    if (m_loading || m_loadingMore || count() >= m_total) return cc::readyFuture();
    const int p = m_page;
    const quint64 generation = m_generation;
    m_loadingMore = true;
    notify();

    cc::Deferred<void> done;
    QPointer<InboxProvider> self(this);
    auto rows = std::make_shared<PageRows>();
    cc::onResult(_fetchPage(p + 1, rows), [self, generation, p, done, rows](ListedReply reply) {
        // An outdated reply leaves m_loadingMore alone too: refresh has already lowered it, and it
        // may by now belong to a newer request.
        if (self && generation == self->m_generation) {
            self->_applyNextPage(reply, *rows, p + 1);
            self->m_loadingMore = false;
            self->notify();
        }
        rows->clear();
        done.resolve();
    });
    return done.future();
}

// ---- avatars

void InboxProvider::claimAvatar(QStringView phone, std::vector<AvatarBook::Key>& fresh)
{
    if (const AvatarBook::Key key = m_avatars.keyOf(phone, true); m_avatars.claim(key)) fresh.push_back(key);
}

// When every phone is already claimed the future is finished at once, even if another run is still
// waiting for those answers.
QFuture<void> InboxProvider::fetchAvatars(const QStringList& phones)
{
    std::vector<AvatarBook::Key> fresh;
    for (const QString& phone : phones) claimAvatar(phone, fresh);
    return _fetchClaimed(std::move(fresh), true);
}

// One run of avatar requests: the claimed customers, asked for one batch after the other, and, for a
// caller that waits, the end of the run (one future for the whole run, not one per batch).
struct InboxProvider::AvatarRun {
    std::vector<AvatarBook::Key> keys;
    // Index of the first key not yet asked for.
    size_t next = 0;
    quint64 session = 0;
    // Empty for a run nobody waits for.
    std::optional<cc::Deferred<void>> done;
    void end() const
    {
        if (done) done->resolve();
    }
};

QFuture<void> InboxProvider::_fetchClaimed(std::vector<AvatarBook::Key> fresh, bool awaited)
{
    if (fresh.empty()) return awaited ? cc::readyFuture() : QFuture<void>();
    auto run = std::make_shared<AvatarRun>();
    run->keys = std::move(fresh);
    // Fixed at the start, so a clearSession in the middle of the run ends it at the next reply.
    run->session = m_session;
    if (awaited) run->done.emplace();
    const QFuture<void> done = awaited ? run->done->future() : QFuture<void>();
    _askAvatars(run);
    return done;
}

// Sends one batch and calls itself from the reply, so one request per run is open at a time. 120
// keys go out as 0-49, 50-99 and 100-119, and a fourth call ends the run.
void InboxProvider::_askAvatars(const std::shared_ptr<AvatarRun>& run)
{
    if (run->next >= run->keys.size()) {
        run->end();
        return;
    }
    const size_t from = run->next;
    const size_t to = run->next = std::min(from + kAvatarBatch, run->keys.size());
    QStringList batch;
    batch.reserve(qsizetype(to - from));
    for (size_t i = from; i < to; ++i) batch << m_avatars.digitsOf(run->keys[i]);
    QPointer<InboxProvider> self(this);
    cc::onResult(m_backend.getAvatars(batch), [self, run, from, to](ReplyMap reply) {
        // The claims of an old session are not given back: clearSession has already emptied the
        // book they were made in.
        if (!self || run->session != self->m_session) {
            run->end();
            return;
        }
        const QJsonValue avatars = reply.value(u"avatars");
        if (Reply::ok(reply) && avatars.isObject()) {
            const QJsonObject map = avatars.toObject();
            for (auto it = map.begin(); it != map.end(); ++it) {
                // A key that is no phone's digits can never be looked up: it is not kept.
                const QString key = it.key();
                if (key.isEmpty() || !std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                    continue;
                const QJsonValue v = it.value();
                // A value that is not a string is recorded as an answer without an address.
                self->m_avatars.answer(self->m_avatars.keyOf(key, v.isString() && !v.toString().isEmpty()),
                                       v.isString() ? std::optional<QString>(v.toString()) : std::nullopt);
            }
            self->notify();
        } else {
            // Forgotten, so that a later call asks for these customers again.
            for (size_t i = from; i < to; ++i) self->m_avatars.unclaim(run->keys[i]);
        }
        // Goes on after a failed batch as well. Its keys are not retried in this run, because next
        // has already moved past them.
        self->_askAvatars(run);
    });
}

// ---- live events

InboxProvider::Entry* InboxProvider::_eventRow(const QJsonValue& payload, bool instagramReloads,
                                               std::initializer_list<QStringView> phoneKeys, QJsonObject& event)
{
    if (!payload.isObject()) return nullptr;
    event = payload.toObject();
    if (instagramReloads && JsonRead::text(event, u"channel") == kInstagram) {
        _reloadFirstPage();
        return nullptr;
    }
    QString digits;
    // The first field with any digit wins: an empty "fromPhone" falls through to "from".
    for (QStringView key : phoneKeys) {
        digits = _digitsOnly(JsonRead::text(event, key));
        if (!digits.isEmpty()) break;
    }
    if (digits.isEmpty()) return nullptr;
    Entry* e = firstByDigits(digits);
    // A customer not among the loaded rows: the first page shows where it belongs.
    if (!e) _reloadFirstPage();
    return e;
}

void InboxProvider::applyInboundEvent(const QJsonValue& payload)
{
    QJsonObject event;
    Entry* e = _eventRow(payload, true, {u"fromPhone", u"from"}, event);
    if (!e) return;
    const QString body = JsonRead::text(event, u"body");
    // The unread count builds on the row as it stands now, so two messages in a row add two. An
    // empty body is passed as no text at all instead of as an empty one.
    replaceRow(e, e->row.conversation().copyWith(
                      {.lastMessage = body.isEmpty() ? std::nullopt : std::optional<QString>(body),
                       .lastMessageAt = m_clock().toUTC().toString(Qt::ISODateWithMs),
                       .lastMessageDirection = QStringLiteral("inbound"),
                       .unreadCount = e->row.unreadCount() + 1}));
    // The old position is needed for both reports and is lost once moveToTop has run. A row
    // already at the top is reported as changed, with no move.
    const int from = positionOf(e);
    report(RowsChange::Kind::Changed, from);
    if (from > 0) announce(RowsChange::Kind::Moved, from, 1, 0);
    moveToTop(e);
    if (from > 0) report(RowsChange::Kind::Moved, from, 1, 0);
    notify();
}

// The row keeps its place: a draft is no new message. The event's mode is taken over only when it
// is a non-empty string.
void InboxProvider::applySuggestionEvent(const QJsonValue& payload)
{
    QJsonObject event;
    Entry* e = _eventRow(payload, true, {u"customerPhone"}, event);
    if (!e) return;
    auto draft = PendingSuggestion::fromJson(event);
    if (!draft) return;  // a malformed draft changes nothing
    const QJsonValue mode = event.value(u"mode");
    ConversationUpdate update{.lastAiAction = QStringLiteral("suggested"), .pendingSuggestion = std::move(*draft)};
    if (mode.isString() && !mode.toString().isEmpty()) update.mode = mode.toString();
    replaceRow(e, e->row.conversation().copyWith(update));
    report(RowsChange::Kind::Changed, positionOf(e));
    notify();
}

void InboxProvider::applyAutoSentEvent(const QJsonValue& payload)
{
    // No channel test: an automatic send is found by its phone on any channel.
    QJsonObject event;
    Entry* e = _eventRow(payload, false, {u"customerPhone"}, event);
    if (!e) return;
    // The time comes from the event, not from the clock, and the waiting draft is cleared, since a
    // reply has gone out. The unread count and the place in the list stay as they are.
    replaceRow(e, e->row.conversation().copyWith({.lastMessage = JsonRead::text(event, u"text"),
                                   .lastMessageAt = JsonRead::text(event, u"sentAt"),
                                   .lastMessageDirection = QStringLiteral("outbound"),
                                   .lastAiAction = QStringLiteral("auto_sent"),
                                   .clearPendingSuggestion = true}));
    report(RowsChange::Kind::Changed, positionOf(e));
    notify();
}

// ---- AI switches

void InboxProvider::adoptAiFromResponse(const ReplyMap& reply)
{
    // A reply without an "ai" object leaves the switches as they are. No signal is sent from here;
    // refresh and loadMore notify once the page has been handled.
    const QJsonValue ai = reply.value(u"ai");
    if (ai.isObject()) m_ai = InstanceAiState::fromJson(ai.toObject());
}

void InboxProvider::setInstanceAiLocally(const InstanceAiState& state)
{
    m_ai = state;
    notify();
}

// ---- optimistic changes

namespace {
std::optional<Conversation> markRead(const Conversation& c)
{
    if (c.unreadCount == 0) return std::nullopt;
    return c.copyWith({.unreadCount = 0});
}
auto setMode(const QString& mode)
{
    // The returned function keeps its own copy of the mode, so it does not depend on the caller's
    // text.
    return [mode](const Conversation& c) -> std::optional<Conversation> {
        if (c.mode == mode) return std::nullopt;
        return c.copyWith({.mode = mode});
    };
}
auto clearSuggestion(const QString& lastAiAction)
{
    return [lastAiAction](const Conversation& c) -> std::optional<Conversation> {
        // Without a draft even lastAiAction stays untouched, so clearing twice has no second
        // effect.
        if (!c.pendingSuggestion) return std::nullopt;
        return c.copyWith({.lastAiAction = lastAiAction, .clearPendingSuggestion = true});
    };
}
} // namespace

void InboxProvider::markReadLocally(const QString& phone) { changeRow(firstByDigits(_digitsOnly(phone)), markRead); }
void InboxProvider::markReadLocallyById(const QString& id) { changeRow(firstById(id), markRead); }
void InboxProvider::setModeLocally(const QString& phone, const QString& mode)
{
    changeRow(firstByDigits(_digitsOnly(phone)), setMode(mode));
}
void InboxProvider::setModeLocallyById(const QString& id, const QString& mode) { changeRow(firstById(id), setMode(mode)); }
void InboxProvider::clearSuggestionLocally(const QString& phone, const QString& lastAiAction)
{
    changeRow(firstByDigits(_digitsOnly(phone)), clearSuggestion(lastAiAction));
}
void InboxProvider::clearSuggestionLocallyById(const QString& id, const QString& lastAiAction)
{
    changeRow(firstById(id), clearSuggestion(lastAiAction));
}

// ---- undoable delete

int InboxProvider::removeLocally(const Conversation& conversation)
{
    Entry* e = findForDelete(conversation);
    if (!e) return -1;
    const int pos = positionOf(e);
    // Recorded before the erase, which deletes the entry the key is read from. The key is not
    // empty here, because findForDelete matched the row by that same id or those digits.
    m_pendingDeletes.insert(keyOf(e->row.conversation()));
    announce(RowsChange::Kind::Removed, pos);
    eraseEntry(e);
    report(RowsChange::Kind::Removed, pos);
    if (m_total > 0) --m_total;
    notify();
    return pos;
}

void InboxProvider::restoreLocally(const Conversation& conversation, int index)
{
    const QString key = keyOf(conversation);
    if (!key.isEmpty()) {
        // Lifted before the duplicate test, so later reloads show the conversation again even when
        // no row is inserted here.
        m_pendingDeletes.remove(key);
        m_hiddenPending.remove(key);
        // Never a second row for one conversation (a second undo, or a reload that brought it back).
        if (findForDelete(conversation)) return;
    }
    // The list may have shrunk since the removal: position 7 in a list of 3 rows becomes 3, the
    // end.
    const int at = std::clamp(index, 0, count());
    announce(RowsChange::Kind::Inserted, at);
    insertRow(conversation, at);
    report(RowsChange::Kind::Inserted, at);
    // Gives back the one taken off, whether by removeLocally or by a reload that hid the row: 40
    // became 39 and is 40 again.
    ++m_total;
    notify();
}

QFuture<bool> InboxProvider::commitDelete(const Conversation& conversation)
{
    // Computed now because the callback runs later, when the caller's conversation may no longer
    // exist.
    const QString key = keyOf(conversation);
    auto reply = conversation.isInstagram()
                     ? m_backend.igDeleteConversation(conversation.conversationId.value_or(QString()))
                     : m_backend.deleteConversation(conversation.customerPhone);
    QPointer<InboxProvider> self(this);
    return cc::mapFuture(reply, [self, key](ReplyMap r) {
        // A conversation the backend no longer has counts as deleted.
        const bool gone = Reply::ok(r) || Reply::status(r) == 404;
        // Settled either way: on failure the caller puts the row back.
        if (self) self->m_pendingDeletes.remove(key);
        return gone;
    });
}
