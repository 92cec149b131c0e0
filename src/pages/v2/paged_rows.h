#pragma once
// What the report and the contacts page share between their paged list and its painted view: the
// view follows the rows (replaced or appended, the spinner item while a next page loads), a scroll
// near the end or a resize asks for the next page, a failed reload says why in the rose snack bar
// with "Retry" (a failed next page says nothing: the next scroll asks for it again), and a pull
// reloads until that reload has ended.
#include "provider/paged_list.h"
#include "platform/future_utils.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "widgets/cc_snack.h"
#include "widgets/painted_rows.h"

#include <QPointer>
#include <QWidget>
#include <functional>

template <class Row, class Filters>
class PagedRows {
public:
    using List = PagedList<Row, Filters>;
    static constexpr int kLoadMoreDistance = 320;

    struct Hooks {
        std::function<void()> reload;              // the page's own reload (its current filters)
        std::function<void(bool reload)> applied;  // rows were applied, before the view shows them
        std::function<void()> bodyChanged;         // what the page shows may have changed
        QString refusedText;                       // a failed reload's text when the reply gave none
    };

    PagedRows(int pageSize, typename List::Fetch fetch) : list(List::Paging::LoadMore, pageSize, std::move(fetch)) {}

    // Wires the list to its page and view; once, after both exist.
    void attach(QWidget* page, PaintedRowsView* view, Hooks hooks)
    {
        m_view = view;
        m_hooks = std::move(hooks);
        QPointer<QWidget> guard(page);
        list.setCallbacks({
            [this](const typename List::Applied& applied) {
                const bool reload = applied.load == List::Load::Reload;
                if (m_hooks.applied) m_hooks.applied(reload);
                m_view->showRows(int(list.rows().size()), reload);
                m_hooks.bodyChanged();
                if (reload) endPulls();
            },
            [this, guard](const typename List::Failed& failed) {
                m_hooks.bodyChanged();
                if (failed.load != List::Load::Reload) return;
                SnackOptions options;
                options.action = SnackBarAction{QStringLiteral("Retry"), [this, guard] {
                                                    if (guard) m_hooks.reload();
                                                }};
                ccSnack(guard, failed.error.isEmpty() ? m_hooks.refusedText : failed.error, SnackTone::Error, options);
                endPulls();
            },
            [this] {
                m_view->setSpinnerShown(list.loadingMore());
                m_hooks.bodyChanged();
            },
            [this] { return nearEnd(); },
        });
        QObject::connect(view, &PaintedRowsView::scrolled, page, [this] {
            if (nearEnd()) list.loadMore();
        });
        QObject::connect(view, &PaintedRowsView::resized, page, [this] { list.recheckDistance(); });
        auto* pull = new PullToRefresh(view, [this] {
            cc::Deferred<void> done;
            m_pulls.append(done);
            m_hooks.reload();
            return done.future();
        });
        pull->setColor(AppColors::gold);
        m_pull = pull;
    }

    PullToRefresh* pullToRefresh() const { return m_pull; }

    List list;

private:
    bool nearEnd() const { return m_view->nearEnd(int(list.rows().size()), kLoadMoreDistance); }
    void endPulls()
    {
        const auto pulls = std::exchange(m_pulls, {});
        for (const cc::Deferred<void>& pull : pulls) pull.resolve();
    }

    PaintedRowsView* m_view = nullptr;
    PullToRefresh* m_pull = nullptr;
    Hooks m_hooks;
    QList<cc::Deferred<void>> m_pulls;
};
