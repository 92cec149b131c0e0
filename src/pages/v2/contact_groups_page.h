#pragma once
// Broadcasts (a shell tab): the account's saved broadcast lists fifty at a time with a pager, a
// search over the loaded page (never a request), creating a list in the form dialog and opening one
// in the list composer. It reloads page 1 when the form reports a new list, and its current page
// when the composer reports a change; nothing otherwise.
#include "model/contact_group.h"
#include "provider/paged_list.h"

#include <QFuture>
#include <QList>
#include <QWidget>

class CCEmptyState;
class CCFab;
class CCPanel;
class CCSearchField;
class GlyphButton;
class PullToRefresh;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class StyledLabel;

class ContactGroupsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPages = 1 << 30;
    static inline const QString kLoadFailedText = QStringLiteral("Failed to load groups");

    explicit ContactGroupsPage(bool isMobile, QWidget* parent = nullptr);
    // The shells' compact-layout flag; the page lays itself out the same way either way.
    bool isMobile() const { return m_isMobile; }

    // What a list reply gives the pager: the rows (not objects skipped), and the total (an integer,
    // or one spelled as text; otherwise the rows received; absent as 0). A reply whose data is not a
    // list is a failure.
    static PageReply<ContactGroup> readPage(const QJsonObject& reply);

    bool isLoading() const { return m_paged.loading(); }
    const QList<ContactGroup>& groups() const { return m_paged.rows(); }
    // The page shown (1 before any), the page count (at least 1) and the total.
    int page() const { return std::max(1, m_paged.page()); }
    int totalPages() const;
    qint64 total() const { return m_paged.total(); }
    QString query() const { return m_query; }
    // The rows the search lets through, in order.
    QList<ContactGroup> filteredGroups() const;

    // What shows, for tests and screenshots.
    enum class Body { Loading, List, Empty, Failed };
    Body body() const;
    CCSearchField* searchField() const { return m_search; }
    QList<CCPanel*> shownRows() const;
    bool pagerShown() const;
    QString pagerText() const;
    GlyphButton* previousButton() const { return m_prev; }
    GlyphButton* nextButton() const { return m_next; }
    CCFab* fab() const { return m_fab; }
    CCEmptyState* emptyState() const { return m_empty; }
    // Shown in the empty state's place while no load has brought a page (a failed first load).
    CCEmptyState* failureView() const { return m_failedView; }
    PullToRefresh* pullToRefresh() const { return m_pull; }

    // The page's actions, as their controls run them.
    QFuture<void> reload();
    void _goToPage(int page);
    void _openCreateDialog();
    void _openDetail(const ContactGroup& group);

signals:
    // A load has ended (its reply applied, refused, or overtaken).
    void loadEnded();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void _showRows();
    void _refresh();
    // Lays out what stands at the foot of the page: the pager, the room under the list, the button.
    void _placeBottom();
    void _buildEmpty();
    // Room under the last row for the floating button.
    static constexpr int kFabRoom = 96;

    bool m_isMobile;
    struct NoFilters {};
    PagedList<ContactGroup, NoFilters> m_paged;
    QList<cc::Deferred<void>> m_waiting;  // pulls waiting for their load to end
    QString m_query;

    CCSearchField* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    PullToRefresh* m_pull = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QList<CCPanel*> m_rows;
    QWidget* m_emptyBox = nullptr;
    CCEmptyState* m_empty = nullptr;
    bool m_emptyForQuery = false;
    CCEmptyState* m_failedView = nullptr;
    QVBoxLayout* m_contentColumn = nullptr;
    QWidget* m_pager = nullptr;
    QHBoxLayout* m_pagerRow = nullptr;
    StyledLabel* m_pagerText = nullptr;
    GlyphButton* m_prev = nullptr;
    GlyphButton* m_next = nullptr;
    CCFab* m_fab = nullptr;
};
