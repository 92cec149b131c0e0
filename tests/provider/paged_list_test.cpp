// The paged-list rules as sequences: reloads, load-mores and pager moves, with the replies released
// in whatever order a case says; then what the list shows, which pages it asked, and what it reported.
#include "provider/paged_list.h"
#include "support/await.h"

#include <QStringList>

namespace {

using List = PagedList<QString, QString>;
using Reply = PageReply<QString>;

// A backend that holds every request until the case releases it.
struct HeldBackend {
    // One held fetch. Its index in requests is the order it was asked in, which ok(), fail() and
    // the steps use to name it.
    struct Request {
        QString filters;
        int page;
        cc::Deferred<Reply> reply;
    };
    QList<Request> requests;

    // The returned function captures this, so the backend has to outlive the list that calls it.
    // The tests declare the backend first, and C++ then destroys it last.
    List::Fetch fetch()
    {
        return [this](const QString& filters, int page) {
            requests.append({filters, page, {}});
            // The future belongs to the element just stored, so resolving that request's reply
            // later reaches the list.
            return requests.last().reply.future();
        };
    }
    // n rows named filters + page + "." + i, so the rows tell where they came from.
    void ok(int index, int n, qint64 total)
    {
        // A copy: the reply may ask the next page, which grows the list of requests.
        const Request r = requests[index];
        // For request b:1, ok(1, 3, 3) gives b1.1, b1.2 and b1.3. The total is passed on as given,
        // so a case can claim more rows than it delivers.
        QList<QString> rows;
        for (int i = 1; i <= n; ++i) rows << QStringLiteral("%1%2.%3").arg(r.filters).arg(r.page).arg(i);
        r.reply.resolve(Reply::success(rows, total));
    }
    void fail(int index)
    {
        // The reply is copied before it resolves, for the same reason as in ok(): a handler may
        // ask again and grow the list this element lives in.
        const auto reply = requests[index].reply;
        reply.resolve(Reply::failure(QStringLiteral("refused %1").arg(index)));
    }
    // The requests in asking order as filters:page, such as a:1, whether answered or not.
    QStringList asked() const
    {
        QStringList out;
        for (const Request& r : requests) out << QStringLiteral("%1:%2").arg(r.filters).arg(r.page);
        return out;
    }
};

// "a1x50,a2x20": runs of rows by their origin.
QString summary(const QList<QString>& rows)
{
    // Run-length coding of the rows: 50 rows of a1 followed by 20 of a2 give a1x50,a2x20. No rows
    // give an empty string.
    QStringList runs;
    QString current;
    int count = 0;
    for (const QString& row : rows) {
        const QString origin = row.section(u'.', 0, 0);
        // At the first row current is still empty and differs from the origin, but count is zero,
        // so no empty run is written.
        if (origin != current && count) {
            runs << QStringLiteral("%1x%2").arg(current).arg(count);
            count = 0;
        }
        current = origin;
        ++count;
    }
    // The last run has no following change of origin to close it, so it is added here.
    if (count) runs << QStringLiteral("%1x%2").arg(current).arg(count);
    return runs.join(u',');
}

// One move of a sequence, kept as plain data so that the cases can be written as a table. Fields a
// kind doesn't use keep their defaults.
struct Step {
    enum Kind { Reload, Page, More, Ok, Fail } kind;
    QString filters;
    int arg = 0;  // Page: the page; Ok/Fail: the request's index
    int rows = 0;
    qint64 total = 0;
};
Step reload(const QString& f) { return {Step::Reload, f}; }
Step page(const QString& f, int p) { return {Step::Page, f, p}; }
Step more() { return {Step::More}; }
Step ok(int request, int rows, qint64 total) { return {Step::Ok, {}, request, rows, total}; }
Step fail(int request) { return {Step::Fail, {}, request}; }

// A sequence and all that is expected after its last step. A page of 0 means no load has succeeded
// yet, as in FailedFirstLoadSaysSo.
struct Case {
    const char* name;
    List::Paging paging;
    int pageSize;
    QList<Step> steps;
    QStringList asked;
    QString rows;
    int page;
    // The number after @ is the index of the first new row: 0 for a reload, and 50 for the second
    // page of 50.
    QStringList reported;  // "applied:reload@0", "failed:more", "failed:reload:first"
};

QString name(List::Load load) { return load == List::Load::Reload ? QStringLiteral("reload") : QStringLiteral("more"); }

class PagedListSequences : public ::testing::TestWithParam<Case> {};

TEST_P(PagedListSequences, ShowsTheLatestRequestAndMovesThePageOnlyWithRows)
{
    const Case& c = GetParam();
    HeldBackend backend;
    QStringList reported;
    // Two handlers stay empty. The last would answer whether the end is in reach; without it the
    // list doesn't load more by itself here, so page 2 of a LoadMore case comes from a more()
    // step.
    List list(c.paging, c.pageSize, backend.fetch(),
              {[&](const List::Applied& a) {
                   reported << QStringLiteral("applied:%1@%2").arg(name(a.load)).arg(a.firstNewRow);
               },
               [&](const List::Failed& f) {
                   reported << QStringLiteral("failed:") + name(f.load) + (f.firstLoad ? QStringLiteral(":first") : QString());
               },
               {},
               {}});
    // No event loop runs between the steps or before the checks, so a released reply has to take
    // effect inside resolve().
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Reload: list.reload(s.filters); break;
        case Step::Page: list.reload(s.filters, s.arg); break;
        case Step::More: list.loadMore(); break;
        case Step::Ok: backend.ok(s.arg, s.rows, s.total); break;
        case Step::Fail: backend.fail(s.arg); break;
        }
    }
    EXPECT_EQ(backend.asked(), c.asked);
    EXPECT_EQ(summary(list.rows()), c.rows);
    EXPECT_EQ(list.page(), c.page);
    EXPECT_EQ(reported, c.reported);
}

using P = List::Paging;
// In LoadMoreAppendsTheNextPage 50 + 50 + 20 rows reach the total of 120, so the fourth more()
// asks nothing. In EmptyPageAfterDeletesMovesToTheLastPage 25 rows at 10 a page make 3 pages: page
// 4 comes back empty, the list asks page 3 by itself as request 1, and only that reply is
// reported. The closing lambda names each test after its case, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagedListSequences,
    ::testing::Values(
        Case{"OlderReloadAnsweringLastIsDropped", P::LoadMore, 50,
             {reload("a"), reload("b"), ok(1, 3, 3), ok(0, 50, 80)},
             {"a:1", "b:1"}, "b1x3", 1, {"applied:reload@0"}},
        Case{"OlderReloadAnsweringFirstIsDropped", P::LoadMore, 50,
             {reload("a"), reload("b"), ok(0, 50, 80), ok(1, 3, 3)},
             {"a:1", "b:1"}, "b1x3", 1, {"applied:reload@0"}},
        Case{"OlderReloadFailingIsNotReported", P::LoadMore, 50,
             {reload("a"), reload("b"), fail(0), ok(1, 3, 3)},
             {"a:1", "b:1"}, "b1x3", 1, {"applied:reload@0"}},
        Case{"FailedFirstLoadSaysSo", P::LoadMore, 50,
             {reload("a"), fail(0)},
             {"a:1"}, "", 0, {"failed:reload:first"}},
        Case{"LoadMoreAppendsTheNextPage", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), more(), ok(1, 50, 120), more(), ok(2, 20, 120), more()},
             {"a:1", "a:2", "a:3"}, "a1x50,a2x50,a3x20", 3,
             {"applied:reload@0", "applied:more@50", "applied:more@100"}},
        Case{"FailedLoadMoreAsksTheSamePageAgain", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), more(), fail(1), more(), ok(2, 50, 120)},
             {"a:1", "a:2", "a:2"}, "a1x50,a2x50", 2,
             {"applied:reload@0", "failed:more", "applied:more@50"}},
        Case{"OneLoadMoreAtATime", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), more(), more(), ok(1, 50, 120)},
             {"a:1", "a:2"}, "a1x50,a2x50", 2, {"applied:reload@0", "applied:more@50"}},
        Case{"NoLoadMoreWhileAReloadRuns", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), reload("b"), more(), ok(1, 50, 60)},
             {"a:1", "b:1"}, "b1x50", 1, {"applied:reload@0", "applied:reload@0"}},
        Case{"FailedReloadKeepsRowsAndPage", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), more(), ok(1, 50, 120), reload("a"), fail(2)},
             {"a:1", "a:2", "a:1"}, "a1x50,a2x50", 2,
             {"applied:reload@0", "applied:more@50", "failed:reload"}},
        Case{"LoadMoreUsesTheFiltersOfTheRowsShown", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), reload("b"), fail(1), more(), ok(2, 50, 120)},
             {"a:1", "b:1", "a:2"}, "a1x50,a2x50", 2,
             {"applied:reload@0", "failed:reload", "applied:more@50"}},
        Case{"ReloadDropsTheLoadMoreItOvertook", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), more(), reload("b"), ok(1, 50, 120), ok(2, 5, 5)},
             {"a:1", "a:2", "b:1"}, "b1x5", 1, {"applied:reload@0", "applied:reload@0"}},
        Case{"EmptyLoadMoreEndsTheList", P::LoadMore, 50,
             {reload("a"), ok(0, 50, 120), more(), ok(1, 0, 120), more()},
             {"a:1", "a:2"}, "a1x50", 1, {"applied:reload@0"}},
        Case{"PagerMovesOnlyWhenThePageArrives", P::Numbered, 10,
             {page("a", 1), ok(0, 10, 30), page("a", 2), fail(1)},
             {"a:1", "a:2"}, "a1x10", 1, {"applied:reload@0", "failed:reload"}},
        Case{"PagerShowsTheLastPageAsked", P::Numbered, 10,
             {page("a", 1), ok(0, 10, 30), page("a", 2), page("a", 3), ok(2, 10, 30), ok(1, 10, 30)},
             {"a:1", "a:2", "a:3"}, "a3x10", 3, {"applied:reload@0", "applied:reload@0"}},
        Case{"EmptyPageAfterDeletesMovesToTheLastPage", P::Numbered, 10,
             {page("a", 4), ok(0, 0, 25), ok(1, 5, 25)},
             {"a:4", "a:3"}, "a3x5", 3, {"applied:reload@0"}},
        Case{"EmptyPageWithNoRowsLeftGoesToPageOne", P::Numbered, 10,
             {page("a", 2), ok(0, 0, 0), ok(1, 0, 0)},
             {"a:2", "a:1"}, "", 1, {"applied:reload@0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PagedList, PagerReloadsTheShownPageWithTheShownFilters)
{
    HeldBackend backend;
    List list(List::Paging::Numbered, 10, backend.fetch());
    list.reload(QStringLiteral("a"), 2);
    backend.ok(0, 10, 45);
    // 45 rows at 10 a page fill four pages and half of a fifth, so the count rounds up.
    EXPECT_EQ(list.pageCount(), 5);
    // Both calls take the filters from the rows shown, and the second asks at once though the
    // first is still unanswered.
    list.reloadCurrent();
    list.goToPage(3);
    EXPECT_EQ(backend.asked(), (QStringList{"a:2", "a:2", "a:3"}));
    EXPECT_FALSE(list.loadMore()) << "a pager has no load-more";
}

// A first page that fits the window must not strand the rest: after rows land, the view is asked
// whether its end is in reach, and the list keeps loading while it is.
TEST(PagedList, LoadsOnWhileTheEndIsWithinReach)
{
    HeldBackend backend;
    bool endVisible = true;
    int asked = 0;
    // Only the fourth handler is given, the question whether the end is in reach. It counts its
    // calls so the test can tell when it has been asked.
    List list(List::Paging::LoadMore, 50, backend.fetch(),
              {{}, {}, {}, [&] {
                   ++asked;
                   return endVisible;
               }});
    list.reload(QStringLiteral("a"));
    backend.ok(0, 50, 140);
    EXPECT_EQ(backend.requests.size(), 1) << "asked only once the view has laid the rows out";
    ASSERT_TRUE(testutil::waitFor([&] { return backend.requests.size() == 2; }));
    backend.ok(1, 50, 140);
    // Set after the reply but before the event loop turns again. The question comes later than the
    // reply, so it already reads false.
    endVisible = false;  // the second page fills the window
    ASSERT_TRUE(testutil::waitFor([&] { return asked == 2; }));
    // A wrong third request would come late, so the loop gets time to bring it before the count is
    // checked.
    testutil::spin(20);
    EXPECT_EQ(backend.requests.size(), 2);

    endVisible = true;  // the window grew
    // 100 of the 140 rows are loaded, so there is more to ask. This call asks within itself, and
    // the check needs no wait.
    list.recheckDistance();
    EXPECT_EQ(backend.asked(), (QStringList{"a:1", "a:2", "a:3"}));
}

TEST(PagedList, RepliesAfterTheListIsGoneAreDropped)
{
    HeldBackend backend;
    int applied = 0;
    {
        // The list dies at the end of this block with its request still held, while the backend
        // and the counter live on.
        List list(List::Paging::LoadMore, 50, backend.fetch(), {[&](const List::Applied&) { ++applied; }, {}, {}, {}});
        list.reload(QStringLiteral("a"));
    }
    backend.ok(0, 3, 3);
    EXPECT_EQ(applied, 0);
}

} // namespace
