// The navigator's stack: names, results, replace, remove-until, and what happens to the pages.
#include "platform/navigator.h"
#include "support/await.h"
#include "support/test_window.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Drives a Navigator placed in the fixture's window and checks its stack, the visible page and the
// future that belongs to each pushed route. Pop and replace can hand a route a value; a route that
// is removed, loses its page or outlives its navigator ends with an invalid QVariant. Pages that
// leave the stack are deleted, possibly later, so the tests hold them in QPointers and wait
// through gone().
class NavigatorTest : public WindowTest {
protected:
    // The navigator is in the layout before the base set-up runs, so that step works on a window
    // that already holds it.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        WindowTest::SetUp();
    }
    QWidget* page(const QString& text) { return new QLabel(text); }
    // Route names from the bottom of the stack to the top.
    QStringList names() const
    {
        QStringList out;
        for (const RouteInfo& r : nav->routes()) out.append(r.name);
        return out;
    }
    // Takes the QPointer by reference: the wait has to watch the caller's pointer turn null while
    // events run.
    static bool gone(const QPointer<QWidget>& p)
    {
        return testutil::waitFor([&] { return p.isNull(); }, 2000);
    }

    // Owned by the window, as its child through the layout.
    Navigator* nav = nullptr;
};

TEST_F(NavigatorTest, PushShowsTheNamedPageAndPopDeliversItsResult)
{
    QWidget* home = page("home");
    nav->push(home, "Home");
    QPointer<QWidget> settings = page("settings");
    QFuture<QVariant> result = nav->push(settings, "AiSettings");

    EXPECT_EQ(nav->size(), 2);
    EXPECT_EQ(nav->currentRouteName(), "AiSettings");
    EXPECT_EQ(nav->currentPage(), settings.data());
    EXPECT_EQ(nav->routeName(home), "Home");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(home->isVisible());
    EXPECT_FALSE(result.isFinished());

    // The continuation sees the stack as it is after the pop.
    QString nameSeen;
    // Attached before the pop and without a context, so it runs at the moment the result is
    // delivered. Were the result sent before the stack changed, it would see "AiSettings".
    result.then([&](const QVariant&) { nameSeen = nav->currentRouteName(); });
    EXPECT_TRUE(nav->pop(42));
    EXPECT_EQ(testutil::await(result).toInt(), 42);
    EXPECT_EQ(nameSeen, "Home");
    EXPECT_EQ(nav->size(), 1);
    EXPECT_EQ(nav->currentPage(), home);
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(gone(settings));
}

TEST_F(NavigatorTest, TheLastRouteIsNeverPopped)
{
    // An empty stack refuses as well, with false and no crash.
    EXPECT_FALSE(nav->pop());
    QWidget* home = page("home");
    QFuture<QVariant> f = nav->push(home, "Home");
    EXPECT_FALSE(nav->canPop());
    // The refused pop must not deliver "x" either: the future stays open, as checked below.
    EXPECT_FALSE(nav->pop("x"));
    EXPECT_EQ(nav->currentPage(), home);
    EXPECT_FALSE(f.isFinished());
}

TEST_F(NavigatorTest, ReplaceGivesTheOldRouteItsResultAndKeepsTheOnesBelow)
{
    nav->push(page("home"), "Home");
    QPointer<QWidget> gate = page("gate");
    QFuture<QVariant> gateResult = nav->push(gate, "Gate");
    // The last argument is the result for the route being replaced; the returned future belongs to
    // the new one.
    QFuture<QVariant> contacts = nav->replace(page("contacts"), "Contacts", "replaced");

    EXPECT_EQ(testutil::await(gateResult).toString(), "replaced");
    EXPECT_EQ(names(), (QStringList{"Home", "Contacts"}));
    EXPECT_EQ(nav->currentRouteName(), "Contacts");
    EXPECT_TRUE(gone(gate));
    EXPECT_FALSE(contacts.isFinished());

    // On an empty stack replace is a first push.
    Navigator empty;
    empty.replace(new QLabel("first"), "First");
    EXPECT_EQ(empty.size(), 1);
    EXPECT_EQ(empty.currentRouteName(), "First");
}

TEST_F(NavigatorTest, PushAndRemoveUntilRemovesFromTheTopDownUntilTheRuleKeepsOne)
{
    nav->push(page("home"), "Home");
    QList<QPointer<QWidget>> upper{page("a"), page("b")};
    // A braced list is evaluated from left to right, so "KnowledgeHome" is pushed first and lies
    // below "Knowledge:faq".
    QList<QFuture<QVariant>> results{nav->push(upper[0], "KnowledgeHome"), nav->push(upper[1], "Knowledge:faq")};

    QStringList asked;
    // Returning true keeps that route and ends the search; false removes it.
    nav->pushAndRemoveUntil(page("form"), "KnowledgeForm:faq", [&](const RouteInfo& r) {
        asked.append(r.name);
        return r.name == "Home";
    });
    // The new route is not among those asked about, and the kept one is asked last.
    EXPECT_EQ(asked, (QStringList{"Knowledge:faq", "KnowledgeHome", "Home"}));
    EXPECT_EQ(names(), (QStringList{"Home", "KnowledgeForm:faq"}));
    for (auto& f : results) EXPECT_FALSE(testutil::await(f).isValid());
    for (auto& p : upper) EXPECT_TRUE(gone(p));

    // "Remove all": the new page is left alone (logout, sign-in).
    QPointer<QWidget> home = nav->routes().first().page;
    nav->pushAndRemoveUntil(page("login"), "Login", [](const RouteInfo&) { return false; });
    EXPECT_EQ(names(), (QStringList{"Login"}));
    EXPECT_TRUE(gone(home));
}

TEST_F(NavigatorTest, RefusesAPageTwiceAndNothing)
{
    QWidget* home = page("home");
    nav->push(home, "Home");
    // A refused push returns a finished future with an invalid value, so a caller waiting on it is
    // not left hanging.
    QFuture<QVariant> again = nav->push(home, "Again");
    EXPECT_TRUE(again.isFinished());
    EXPECT_FALSE(again.result().isValid());
    EXPECT_TRUE(nav->push(nullptr).isFinished());
    EXPECT_EQ(nav->size(), 1);
    EXPECT_EQ(nav->currentRouteName(), "Home");
}

TEST_F(NavigatorTest, APageDeletedElsewhereLeavesTheStackWithoutAResult)
{
    nav->push(page("home"), "Home");
    QWidget* middle = page("middle");
    QFuture<QVariant> middleResult = nav->push(middle, "Middle");
    QWidget* top = page("top");
    nav->push(top, "Top");

    // Deleted behind the navigator's back and from below the top: the route has to vanish while
    // "Top" stays.
    delete middle;
    EXPECT_EQ(names(), (QStringList{"Home", "Top"}));
    EXPECT_FALSE(testutil::await(middleResult).isValid());
    // "Middle" is gone by now, so the page uncovered is "Home", and it must be shown again.
    delete top;
    EXPECT_EQ(nav->currentRouteName(), "Home");
    EXPECT_TRUE(nav->currentPage()->isVisible());
}

TEST_F(NavigatorTest, OfFindsTheNearestNavigatorThroughPagesAndDialogs)
{
    auto* host = new QWidget;
    auto* button = new QLabel("deep", host);
    nav->push(host, "Settings");
    EXPECT_EQ(Navigator::of(button), nav);
    EXPECT_EQ(Navigator::of(host), nav);

    auto* dialog = new QDialog(host);
    auto* inDialog = new QLabel("in dialog", dialog);
    // A dialog is a window of its own, so the search must follow parents past the window's edge:
    // label, dialog, host, navigator.
    EXPECT_EQ(Navigator::of(inDialog), nav);

    // A navigator inside a page (a shell's own stack) is the nearer one.
    auto* inner = new Navigator(host);
    auto* innerPage = new QLabel("inner");
    inner->push(innerPage, "Tab");
    // Both navigators are ancestors of this page; the first one met on the way up wins.
    EXPECT_EQ(Navigator::of(innerPage), inner);

    QLabel outside("outside");
    EXPECT_EQ(Navigator::of(&outside), nullptr);
    EXPECT_EQ(Navigator::of(nullptr), nullptr);
}

TEST_F(NavigatorTest, ADestroyedNavigatorEndsEveryRoute)
{
    auto* own = new Navigator;
    QFuture<QVariant> a = own->push(new QLabel("a"), "A");
    QFuture<QVariant> b = own->push(new QLabel("b"), "B");
    delete own;
    // Checked without waiting: the futures must be finished by the time the destructor returns, as
    // nothing is left to finish them afterwards.
    EXPECT_TRUE(a.isFinished());
    EXPECT_TRUE(b.isFinished());
    EXPECT_FALSE(b.result().isValid());
}

} // namespace
