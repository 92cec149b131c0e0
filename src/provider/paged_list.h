#pragma once
// The loading rules that every paged list of the business tools shares, apart from its widgets:
// - Each reload (first load, pull, reset, search, filter or period change, pager tap) starts a new
//   generation; a reply of an older generation is dropped, so the list shows its latest request only.
// - The page counter moves only when a reply's rows are applied. A failed load-more leaves it, so
//   the next press asks for the same page; a failed reload keeps the rows and the page they came from.
// - A load-more extends the rows shown with the filters of the reload that brought them.
// - A page above 1 that comes back empty (rows were deleted) moves the list to its last page by the
//   reply's total and loads that; an empty load-more ends the list where it stands.
// - After rows are applied the list asks its view whether the end is within the load-more distance
//   (a first page that fits the window must not strand the rest); the view calls recheckDistance()
//   after a resize.
// Two kinds: LoadMore appends page after page ("Load more" or scrolling near the end); Numbered
// shows one page at a time (a pager). Loads are never queued: a reload starts at once; a load-more
// is refused while a reload or another load-more runs.
#include "platform/future_utils.h"

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

// What a page's request gave: its rows and the backend's count of rows over all pages, or a failure
// with the text the page shows for it (the reply's "message", else the page's own words).
template <class Row>
struct PageReply {
    bool ok = false;
    QList<Row> rows;
    qint64 total = 0;
    QString error;

    static PageReply success(QList<Row> rows, qint64 total) { return {true, std::move(rows), total, {}}; }
    static PageReply failure(QString error) { return {false, {}, 0, std::move(error)}; }
};

template <class Row, class Filters>
class PagedList {
public:
    enum class Paging { LoadMore, Numbered };
    enum class Load { Reload, LoadMore };

    using Reply = PageReply<Row>;
    // Asks one page (from 1) of the rows that match the filters.
    using Fetch = std::function<QFuture<Reply>(const Filters& filters, int page)>;

    struct Applied {
        Load load;
        qsizetype firstNewRow;  // Reload: 0 (all rows replaced); LoadMore: where the appended rows start
    };
    struct Failed {
        Load load;
        bool firstLoad;  // nothing was ever shown: the page says so instead of showing an empty list
        QString error;
    };

    struct Callbacks {
        std::function<void(const Applied&)> applied;  // the rows changed
        std::function<void(const Failed&)> failed;
        std::function<void()> busyChanged;            // loading() or loadingMore() changed
        // Whether the view's end is within its load-more distance now; asked (once the event loop
        // has laid the rows out) after rows were applied and whenever recheckDistance() runs.
        std::function<bool()> endWithinReach;
    };

    PagedList(Paging paging, int pageSize, Fetch fetch, Callbacks callbacks = {})
        : m_paging(paging), m_pageSize(std::max(1, pageSize)), m_fetch(std::move(fetch)), m_callbacks(std::move(callbacks))
    {
    }

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // A new generation: asks page 1 (or, Numbered, the given page) with the filters. The rows shown
    // stay until the reply is applied.
    void reload(const Filters& filters, int page = 1)
    {
        ++m_generation;
        m_loading = true;
        m_loadingMore = false;  // its reply belongs to an older generation now
        notifyBusy();
        request(Load::Reload, filters, m_paging == Paging::LoadMore ? 1 : std::max(1, page), m_generation);
    }
    // Reloads what is shown: the filters of the rows shown (or of the last reload, before any) and,
    // Numbered, the current page.
    void reloadCurrent() { reload(currentFilters(), m_paging == Paging::Numbered ? std::max(1, m_page) : 1); }
    // Numbered: asks another page with the filters of the rows shown.
    void goToPage(int page) { reload(currentFilters(), page); }

    // LoadMore: appends the next page. Refused while a reload or a load-more runs, before the first
    // rows, and when every row is held. True when a request went out.
    bool loadMore()
    {
        if (m_paging != Paging::LoadMore || m_loading || m_loadingMore || !m_shownFilters || !hasMore()) return false;
        m_loadingMore = true;
        notifyBusy();
        request(Load::LoadMore, *m_shownFilters, m_page + 1, m_generation);
        return true;
    }

    // Asks the view whether its end is near and loads more when it is (after a resize, say).
    void recheckDistance()
    {
        if (m_callbacks.endWithinReach && m_callbacks.endWithinReach()) loadMore();
    }

    const QList<Row>& rows() const { return m_rows; }
    QList<Row>& mutableRows() { return m_rows; }  // for the page's optimistic edits of shown rows
    qint64 total() const { return m_total; }
    // LoadMore: the last page appended; Numbered: the page shown. 0 before any rows.
    int page() const { return m_page; }
    // ceil(total / page size); 0 when the total is 0.
    int pageCount() const { return int((m_total + m_pageSize - 1) / m_pageSize); }
    int pageSize() const { return m_pageSize; }
    bool hasMore() const { return m_rows.size() < m_total; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    // Some reload has been applied (an empty list then is truly empty).
    bool loaded() const { return m_shownFilters.has_value(); }
    // The filters of the rows shown, or of the latest reload before any were shown.
    const std::optional<Filters>& shownFilters() const { return m_shownFilters; }
    quint64 generation() const { return m_generation; }

private:
    Filters currentFilters() const { return m_shownFilters ? *m_shownFilters : m_lastFilters.value_or(Filters{}); }

    void request(Load load, const Filters& filters, int page, quint64 generation)
    {
        if (load == Load::Reload) m_lastFilters = filters;
        cc::whenDone(m_fetch(filters, page), m_guard.get(), [this, load, filters, page, generation](QFuture<Reply> f) {
            if (generation != m_generation) return;  // a later reload took over
            Reply reply = f.isValid() && f.resultCount() > 0 ? f.result() : Reply::failure(QString());
            finish(load, filters, page, std::move(reply));
        });
    }

    void finish(Load load, const Filters& filters, int page, Reply reply)
    {
        if (load == Load::Reload) m_loading = false;
        else m_loadingMore = false;

        if (!reply.ok) {
            notifyBusy();
            if (m_callbacks.failed) m_callbacks.failed({load, !loaded(), reply.error});
            return;
        }
        if (reply.rows.isEmpty() && page > 1) {
            const int last = int(std::max<qint64>(1, (reply.total + m_pageSize - 1) / m_pageSize));
            if (load == Load::Reload && last < page) {
                reload(filters, last);
                return;
            }
            if (load == Load::LoadMore) {
                // Rows were removed under the list: what it holds is all there is now.
                m_total = m_rows.size();
                notifyBusy();
                return;
            }
        }

        Applied applied{load, 0};
        if (load == Load::Reload) {
            m_rows = std::move(reply.rows);
            m_shownFilters = filters;
        } else {
            applied.firstNewRow = m_rows.size();
            m_rows.append(std::move(reply.rows));
        }
        m_page = page;
        m_total = reply.total;
        notifyBusy();
        if (m_callbacks.applied) m_callbacks.applied(applied);
        // After the view has laid the new rows out.
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            m_guard.get(), [this, generation] { if (generation == m_generation) recheckDistance(); }, Qt::QueuedConnection);
    }

    void notifyBusy()
    {
        if (m_callbacks.busyChanged) m_callbacks.busyChanged();
    }

    Paging m_paging;
    int m_pageSize;
    Fetch m_fetch;
    Callbacks m_callbacks;

    QList<Row> m_rows;
    qint64 m_total = 0;
    int m_page = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    quint64 m_generation = 0;
    std::optional<Filters> m_shownFilters;
    std::optional<Filters> m_lastFilters;
    // Replies that arrive after the list is gone are dropped with it.
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};
