#pragma once
// The one shared holder of the inbox: the loaded conversation rows of the current filter with their
// paging, the instance's AI switches and a cache of customer avatars. Live socket events and the
// screens' optimistic changes keep it current; it emits changed() after every change until disposed.
//
// Rows are found by phone digits or conversation id through an index, never by walking the list, and
// the display order is a chunked sequence of row pointers sorted by a stamp, so a live message that
// moves a row to the top costs a hash look-up, a binary search and O(log N) of the order, however many
// rows stand above it. Each row is kept in a compact form (InboxRow); at() makes the full record of one.
#include "api/api_transport.h"
#include "model/conversation.h"
#include "provider/avatar_book.h"
#include "model/instance_ai_state.h"
#include "provider/chunked_order.h"
#include "provider/derived_key_index.h"
#include "provider/inbox_row.h"
#include "provider/unsent_replies.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class SocketService;

class InboxProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;
    static constexpr int kAvatarBatch = 50;

    // The backend operations the inbox uses; APIService's by default.
    struct Backend {
        // The pages: as reply maps when getConversations is set, else with their rows read as they
        // are decoded (the API's way, getConversationRows).
        std::function<QFuture<ReplyMap>(const QString& filter, int page)> getConversations;
        std::function<QFuture<ListedReply>(const QString& filter, int page, ListReader rows)> getConversationRows;
        std::function<QFuture<ReplyMap>(const QStringList& phones)> getAvatars;
        std::function<QFuture<ReplyMap>(const QString& phone)> deleteConversation;
        std::function<QFuture<ReplyMap>(const QString& conversationId)> igDeleteConversation;
        static Backend apiService();
    };
    using Clock = std::function<QDateTime()>;

    explicit InboxProvider(QObject* parent = nullptr);
    explicit InboxProvider(Backend backend, QObject* parent = nullptr);
    ~InboxProvider() override;

    // "Now" for the time stamps that live messages get (UTC).
    void setClock(Clock clock);

    // Reading. Rows are in display order.
    int count() const { return m_order.size(); }
    Conversation at(int index) const { return m_order[index]->row.conversation(); }
    // The compact row itself, for readers of a few of its texts that must not allocate (painting,
    // searching); valid until the row changes.
    const InboxRow& row(int index) const { return m_order[index]->row; }
    QList<Conversation> conversations() const;
    bool loading() const { return m_loading; }
    // The latest first-page load failed (refused, unreachable, unreadable): with no rows, the list
    // says so instead of looking like an inbox without customers. Cleared by the next good page.
    bool loadFailed() const { return m_loadFailed; }
    // The failed reply's "message", "" when it had none.
    QString loadError() const { return m_loadError; }
    bool loadingMore() const { return m_loadingMore; }
    // How many rows of the pages shown could not be read and were left out: set by each first page,
    // added to by each next page.
    int leftOut() const { return m_leftOut; }
    int total() const { return m_total; }
    int page() const { return m_page; }
    QString filter() const { return m_filter; }
    bool disposed() const { return m_disposed; }
    InstanceAiState ai() const { return m_ai; }
    bool hasUnread() const { return m_unreadRows > 0; }
    // The avatar address cached for the digits of `phone`: nothing when never asked for, still being
    // asked for, or asked for without one.
    std::optional<QString> avatarFor(QStringView phone) const;
    std::optional<QString> avatarFor(const QString& phone) const { return avatarFor(QStringView(phone)); }
    // Whether the avatar of the digits of `phone` has been asked for (or is being asked for), so that it
    // is never asked again this session; and how many customers' avatars have.
    bool avatarAsked(QStringView phone) const;
    bool avatarAsked(const QString& phone) const { return avatarAsked(QStringView(phone)); }
    qsizetype avatarsAsked() const { return m_avatars.askedCount(); }
    // Moves on whenever an avatar address is added, changed or dropped.
    quint64 avatarsRevision() const { return m_avatars.revision(); }

    // Loading; each completes in every case, failures leave the rows as they are.
    QFuture<void> refresh(std::optional<QString> newFilter = std::nullopt);
    QFuture<void> loadMore();
    QFuture<void> fetchAvatars(const QStringList& phones);

    // Live events ("message", "aiSuggestionReady", "aiAutoSent"): the raw payload of any kind.
    void applyInboundEvent(const QJsonValue& payload);
    void applySuggestionEvent(const QJsonValue& payload);
    void applyAutoSentEvent(const QJsonValue& payload);

    // AI switches.
    void adoptAiFromResponse(const ReplyMap& reply);
    void setInstanceAiLocally(const InstanceAiState& state);

    // Optimistic local changes; each does nothing when no row matches or the row already has the value.
    void markReadLocally(const QString& phone);
    void markReadLocallyById(const QString& conversationId);
    void setModeLocally(const QString& phone, const QString& mode);
    void setModeLocallyById(const QString& conversationId, const QString& mode);
    void clearSuggestionLocally(const QString& phone, const QString& lastAiAction);
    void clearSuggestionLocallyById(const QString& conversationId, const QString& lastAiAction);

    // The undoable delete: take the row out (its position, or -1), put it back, or delete it on the
    // backend (true when it is gone). While the delete is pending the row stays out of reloads.
    int removeLocally(const Conversation& conversation);
    void restoreLocally(const Conversation& conversation, int index);
    QFuture<bool> commitDelete(const Conversation& conversation);

    // Reloads the first page of the current filter after every reconnect of this session's link
    // (events pushed while it was down never arrive). Following another session stops following the
    // previous one; nullptr stops.
    void followReconnects(SocketService* session);

    // The composers' unsent texts of this session.
    UnsentReplies& unsentReplies() { return m_unsent; }

    void dispose();
    // At logout: forgets the rows, paging, filter, AI switches, avatars and unsent texts of the
    // signed-out instance, and drops every reply still on its way, so the next sign-in in this
    // process never shows the old business's conversations. Notifies.
    void clearSession();

    // The ASCII digits 0-9 of a text, in order.
    static QString _digitsOnly(const QString& text);

    // What one change does to the rows in display order, so that a list follows it item by item
    // instead of taking every row again. rowsAboutToChange() comes before the rows move (not for
    // Changed), rowsChanged() after, and changed() follows.
    struct RowsChange {
        enum class Kind {
            Reset,     // every row replaced (a first page, a session cleared)
            Changed,   // the row at `first` has new values
            Moved,     // the row at `first` now stands at `to`
            Inserted,  // `count` rows inserted at `first`
            Removed,   // `count` rows taken out at `first`
        };
        Kind kind = Kind::Reset;
        int first = 0;
        int count = 1;
        int to = 0;
    };

signals:
    void changed();
    // A first-page load failed (after loadFailed() turned true, before changed()).
    void refreshFailed(const QString& message);
    // Emitted, like changed(), only until disposed.
    void rowsAboutToChange(const InboxProvider::RowsChange& change);
    void rowsChanged(const InboxProvider::RowsChange& change);

private:
    struct Entry {
        InboxRow row;
        qint64 stamp = 0;  // display order: larger stamps stand higher
    };
    // The keys of the two indexes, read from the row itself: the digits of customerPhone, and
    // conversationId.
    struct DigitsKey {
        static size_t hash(const Entry& e) { return hashOf(e.row.customerPhone()); }
        static size_t hashOf(QStringView text);  // of the text's digits alone
        static bool matches(const Entry& e, QStringView digits);
    };
    struct IdKey {
        static size_t hash(const Entry& e) { return hashOf(e.row.conversationId()); }
        static size_t hashOf(QStringView id) { return qHash(id); }
        static bool matches(const Entry& e, QStringView id) { return e.row.conversationId() == id; }
    };

    void notify();
    void announce(RowsChange::Kind kind, int first = 0, int count = 1, int to = 0);
    void report(RowsChange::Kind kind, int first = 0, int count = 1, int to = 0);
    // A page's rows as they were read, each made into its entry at once (owned here until the page
    // is applied), and how many could not be read.
    struct PageRows {
        std::vector<Entry*> entries;
        int dropped = 0;
        ~PageRows();
        void clear();
    };
    // Asks for a page, its rows read into `rows` as they are decoded.
    QFuture<ListedReply> _fetchPage(int page, std::shared_ptr<PageRows> rows);
    // Whether the page was taken.
    bool _applyFirstPage(const ListedReply& reply, PageRows& rows);
    void _applyNextPage(const ListedReply& reply, PageRows& rows, int nextPage);
    // Leaves out of the page's rows those whose delete is pending (gathered in hidden) and, when
    // appending, those already shown; false when the page cannot be read at all.
    bool _readPage(const ListedReply& reply, PageRows& rows, bool appending, QSet<QString>& hidden) const;
    struct AvatarRun;
    void _askAvatars(const std::shared_ptr<AvatarRun>& run);
    // Claims a phone's avatar for asking, once per phone's digits (claimed before the first request,
    // so overlapping calls never ask for a phone twice): its key joins `fresh`.
    void claimAvatar(QStringView phone, std::vector<AvatarBook::Key>& fresh);
    // Asks for the avatars of freshly claimed customers, in batches; the future, when `awaited`, ends
    // with the last batch (a page's own claims go unawaited and cost no future).
    QFuture<void> _fetchClaimed(std::vector<AvatarBook::Key> fresh, bool awaited);
    // What a live event or a reconnect asks for: page 1 again, at once when no first page is on its
    // way, else once more when it has come (however many asked meanwhile).
    void _reloadFirstPage();
    // The row a live event is for, by the digits of the first of phoneKeys that has any. Nothing for a
    // payload that is not an object or names no phone; an Instagram event (when instagramReloads) or
    // a customer not loaded asks for a reload of page 1 instead.
    Entry* _eventRow(const QJsonValue& payload, bool instagramReloads, std::initializer_list<QStringView> phoneKeys,
                     QJsonObject& event);

    // The undo key: "ig:" + id or "wa:" + phone digits; "" when the row has none.
    static QString keyOf(const Conversation& c);
    static QString keyOf(const InboxRow& row);

    Entry* firstByDigits(const QString& digits) const;
    Entry* firstById(const QString& id) const;
    Entry* findForDelete(const Conversation& c) const;
    int positionOf(const Entry* e) const;

    static Entry* makeEntry(const Conversation& row, qint64 stamp);
    void index(Entry* e);
    void unindex(Entry* e);
    void clearRows();
    void appendRow(const Conversation& row);
    void appendEntry(Entry* e);
    // Takes a read page's entries at the end, claiming their avatars into `fresh`.
    void appendEntries(PageRows& rows, std::vector<AvatarBook::Key>& fresh);
    void insertRow(const Conversation& row, int position);
    void eraseEntry(Entry* e);
    void replaceRow(Entry* e, const Conversation& row);
    void moveToTop(Entry* e);
    void restamp();

    // Runs the change on the row found and notifies, unless the change is a no-op.
    void changeRow(Entry* e, const std::function<std::optional<Conversation>(const Conversation&)>& change);

    Backend m_backend;
    Clock m_clock;

    ChunkedOrder<Entry*> m_order;  // owns its entries; stamps strictly decreasing
    DerivedKeyIndex<Entry, DigitsKey> m_byDigits;  // rows whose phone has digits
    DerivedKeyIndex<Entry, IdKey> m_byId;          // rows with a conversation id
    qint64 m_topStamp = 0;
    qint64 m_bottomStamp = 0;
    int m_unreadRows = 0;

    bool m_loading = false;
    bool m_loadFailed = false;
    QString m_loadError;
    bool m_loadingMore = false;
    bool m_reloadStale = false;  // a reload was asked for after the first page on its way was sent
    QDateTime m_reloadSentAt;    // when the first page on its way was asked for
    int m_total = 0;
    int m_leftOut = 0;
    int m_page = 1;
    QString m_filter = QStringLiteral("all");
    bool m_disposed = false;
    InstanceAiState m_ai = kDefaultInstanceAiState;
    AvatarBook m_avatars;
    UnsentReplies m_unsent;

    QMetaObject::Connection m_reconnects;
    quint64 m_generation = 0;       // bumped by every refresh; older replies are dropped
    quint64 m_session = 0;          // bumped by clearSession; avatar answers of an older one are dropped
    QSet<QString> m_pendingDeletes;  // keys removed locally whose delete is not settled
    QSet<QString> m_hiddenPending;   // pending keys a reload of this generation left out
};
