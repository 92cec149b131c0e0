// The drop-down over the time zone table: which names a search shows, the pause before the list
// filters, "No data found", choosing, and a current value outside the table.
#include "model/time_zones.h"
#include "widgets/cc_drop_down.h"

#include "support/await.h"
#include "support/screenshots.h"
#include "support/test_window.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

namespace {

QStringList shownFor(const QString& query)
{
    // Built once and shared by the cases. `matching` returns indices into this list, so the labels
    // come out in the order the indices are given.
    static const auto entries = CCDropDown::entriesOf(TimeZones::names());
    QStringList out;
    for (int i : CCDropDown::matching(entries, query)) out << entries[i].label;
    return out;
}

TEST(TimeZoneSearch, ShowsTheNamesHoldingTheTextInTableOrder)
{
    // Collected from the table itself, in its order, so comparing it with a search checks both
    // which names match and how they are sorted.
    QStringList america;
    for (const QString& n : TimeZones::names())
        if (n.startsWith(QStringLiteral("America/"))) america << n;
    const struct {
        const char* query;
        QStringList names;
    } cases[] = {
        {"york", {"America/New_York"}},
        {"YORK", {"America/New_York"}},
        {"utc", {"UTC"}},
        {"dub", {"Asia/Dubai", "Europe/Dublin"}},
        {"America/", america},
        {"aMeRiCa/", america},
        {"new ", {}},  // not trimmed: no name holds a blank
        {" york", {}},
        {"port-au", {"America/Port-au-Prince"}},
        {"", TimeZones::names()},
    };
    for (const auto& c : cases) EXPECT_EQ(shownFor(QString::fromUtf8(c.query)), c.names) << c.query;
    // Pins the number of names under this prefix, so a change to the table shows up here and not
    // only as two lists that still agree with each other.
    EXPECT_EQ(america.size(), 147);
}

class DropDownTest : public WindowTest {
protected:
    CCDropDown* make(const QString& value, int delayMs)
    {
        // The callback only records the name. It does not set the field's value, so a test that
        // wants the choice displayed calls setValue itself.
        auto options = CCDropDown::timeZoneOptions(value, QStringLiteral("Select your timezone"),
                                                   [this](const QString& v) { chosen << v; });
        // Set before the drop-down is built, because the options are handed over in its
        // constructor.
        options.filterDelayMs = delayMs;
        auto* d = new CCDropDown(options, &window);
        d->setGeometry(20, 20, 320, d->sizeHint().height());
        d->show();
        return d;
    }
    QStringList chosen;
};

TEST_F(DropDownTest, FiltersOnlyAfterThePauseThatEachKeystrokeRestarts)
{
    const int pause = 60000;  // run out by hand below, so the test never waits for it
    CCDropDown* d = make(QStringLiteral("Asia/Dubai"), pause);
    QTest::mouseClick(d, Qt::LeftButton);
    ASSERT_TRUE(d->menu());
    ASSERT_TRUE(d->searchInput());
    EXPECT_EQ(d->searchInput()->placeholderText(), QStringLiteral("Search a timezone"));
    // With an empty search the menu offers the whole table, the 413 names that the checks below
    // count on.
    EXPECT_EQ(d->shownLabels(), TimeZones::names());
    EXPECT_EQ(d->shownLabels().last(), QStringLiteral("UTC"));
    EXPECT_LE(d->menu()->height(), CCDropDown::kMenuMaxHeight);

    QTest::keyClicks(d->searchInput(), QStringLiteral("du"));
    EXPECT_EQ(d->shownLabels().size(), 413) << "unchanged until the pause runs out";
    ASSERT_TRUE(d->filterTimer()->isActive());
    // Lets at least 50 ms of the pause pass, so that less than 59950 ms remain. After the next key
    // more than 59950 must remain, which is possible only if the timer began again.
    ASSERT_TRUE(testutil::waitFor([&] { return d->filterTimer()->remainingTime() < pause - 50; }));
    QTest::keyClicks(d->searchInput(), QStringLiteral("b"));
    EXPECT_GT(d->filterTimer()->remainingTime(), pause - 50) << "the keystroke restarted the pause";
    EXPECT_EQ(d->shownLabels().size(), 413);

    // Restarts the same timer with no delay, so it fires at the next turn of the event loop and
    // the filter runs with "dub" without the minute being waited out.
    d->filterTimer()->start(0);
    ASSERT_TRUE(testutil::waitFor([&] { return d->shownLabels().size() == 2; }));
    EXPECT_EQ(d->shownLabels(), (QStringList{"Asia/Dubai", "Europe/Dublin"}));
    // Asks whether the list would show within its menu, so the answer does not depend on the menu
    // itself being on screen.
    EXPECT_TRUE(d->listView()->isVisibleTo(d->menu()));
}

TEST_F(DropDownTest, NothingMatchingShowsNoDataFoundInItsBand)
{
    CCDropDown* d = make(QString(), 1);
    d->openMenu();
    // The trailing blank is what makes this match nothing: the search text is not trimmed, and no
    // name holds a blank.
    QTest::keyClicks(d->searchInput(), QStringLiteral("new "));
    ASSERT_TRUE(testutil::waitFor([&] { return d->shownLabels().isEmpty(); }));
    // Waited for separately, since the empty list of labels alone does not prove that the message
    // is on screen yet.
    ASSERT_TRUE(testutil::waitFor([&] { return d->noDataLabel()->isVisible(); }));
    EXPECT_EQ(d->noDataLabel()->text(), QStringLiteral("No data found"));
    EXPECT_EQ(d->noDataLabel()->height(), CCDropDown::kNoDataHeight);
    EXPECT_FALSE(d->listView()->isVisible());
}

TEST_F(DropDownTest, ChoosingARowClosesTheMenuAndHandsOverTheName)
{
    CCDropDown* d = make(QString(), 1);
    EXPECT_TRUE(d->showsHint());
    EXPECT_EQ(d->shownText(), QStringLiteral("Select your timezone"));
    d->openMenu();
    QTest::keyClicks(d->searchInput(), QStringLiteral("york"));
    // The click below takes the first row, which is New York only once the filter has run. Before
    // that it would be the first name of the whole table.
    ASSERT_TRUE(testutil::waitFor([&] { return d->shownLabels().size() == 1; }));
    const QRect row = d->listView()->visualRect(d->listView()->model()->index(0, 0));
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // list view around it.
    QTest::mouseClick(d->listView()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(chosen, QStringList{"America/New_York"});
    // The name has arrived by the time the click returns, but the menu may go later, so its end is
    // waited for.
    ASSERT_TRUE(testutil::waitFor([&] { return !d->menu(); }));
    d->setValue(chosen.last());
    EXPECT_EQ(d->shownText(), QStringLiteral("America/New_York"));
}

TEST_F(DropDownTest, AValueOutsideTheTableStillShowsAsTheChoice)
{
    CCDropDown* d = make(QStringLiteral("Etc/GMT+4"), 1);
    // Only an empty value brings up the hint. A name the table lacks is shown as given, and it is
    // not added to the names on offer.
    EXPECT_FALSE(d->showsHint());
    EXPECT_EQ(d->shownText(), QStringLiteral("Etc/GMT+4"));
    d->openMenu();
    EXPECT_EQ(d->shownLabels().size(), 413) << "the table is offered unchanged";
}

// The menu's place for a field anywhere in windows of the sizes the console allows: inside the
// window, clear of the field whenever one side has the room, under it when it fits there.
TEST(DropDownMenuPlace, OpensWhereItFitsInsideTheWindow)
{
    const QSize wanted(320, CCDropDown::kMenuMaxHeight);
    const int gap = CCDropDown::kMenuGap;
    for (const QSize window : {QSize(420, 860), QSize(1280, 800), QSize(420, 420), QSize(1280, 300)}) {
        // The window starts at (100, 50) and not at the origin, so a result that forgot the offset
        // would fall outside these bounds or miss the field's edge.
        const QRect bounds(QPoint(100, 50), window);
        for (int y = 0; y + 44 <= window.height(); y += 37) {
            for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                // The field is 360 wide and the menu 320, so their left and right edges cannot
                // both coincide and the alignment checks below tell the two directions apart.
                const QRect field(bounds.left() + 20, bounds.top() + y, std::min(360, window.width() - 40), 44);
                SCOPED_TRACE(testing::Message() << window.width() << "x" << window.height() << " field at " << y
                                                << (direction == Qt::RightToLeft ? " rtl" : ""));
                bool above = false;
                // No side has been taken yet, so the function is free to choose, and it reports
                // the choice through `above`.
                const QRect menu = CCDropDown::menuGeometry(field, wanted, bounds, direction, std::nullopt, &above);
                EXPECT_TRUE(bounds.contains(menu)) << menu.y() << ".." << menu.bottom();
                // QRect::bottom() is the last row inside the rectangle, so this difference counts
                // the free rows. In the 800-high window with the field at its top, 849 - 93 leaves
                // 756 rows before the gap is taken off.
                const int roomBelow = bounds.bottom() - field.bottom() - gap;
                const int roomAbove = field.top() - gap - bounds.top();
                if (roomBelow >= wanted.height()) {
                    EXPECT_FALSE(above);
                    // The 1 steps from the field's last row to the first row outside it. Exactly
                    // `gap` rows then stay free, as they do above the field with the matching - 1.
                    EXPECT_EQ(menu.top(), field.bottom() + 1 + gap);
                    EXPECT_EQ(menu.height(), wanted.height());
                } else if (roomAbove >= wanted.height()) {
                    EXPECT_TRUE(above);
                    EXPECT_EQ(menu.bottom(), field.top() - gap - 1);
                    EXPECT_EQ(menu.height(), wanted.height());
                } else {
                    // When neither side has the full height, the roomier one wins, and a tie goes
                    // below. The height is left unchecked here; the menu only has to stay within
                    // the bounds.
                    EXPECT_EQ(above, roomAbove > roomBelow);
                }
                // Below 120 rows on both sides the menu may overlap its field. From 120 on it has
                // to stay clear, even if that makes it shorter than wanted.
                if (std::max(roomAbove, roomBelow) >= 120) EXPECT_FALSE(menu.intersects(field)) << "the menu covers its field";
                // Aligned with the field's leading edge.
                if (direction == Qt::LeftToRight) EXPECT_EQ(menu.left(), field.left());
                else EXPECT_EQ(menu.right(), field.right());
            }
        }
    }
    // A side once taken is kept while the list shrinks.
    const QRect bounds(0, 0, 420, 860);
    const QRect field(20, 700, 360, 44);
    // Above the field, the bottom edge is the fixed one: a menu of 120 rows still ends `gap` rows
    // over the field, and its top is what moves.
    EXPECT_EQ(CCDropDown::menuGeometry(field, QSize(320, 120), bounds, Qt::LeftToRight, true).bottom(), 700 - gap - 1);
}

TEST_F(DropDownTest, AFieldNearTheWindowsFootOpensItsMenuAboveIt)
{
    window.resize(420, 560);
    CCDropDown* d = make(QString(), 1);
    // Places the 44-high field at y = 486, leaving 30 rows under it and far more over it.
    d->move(20, 560 - 44 - 30);
    QCoreApplication::processEvents();
    d->openMenu();
    ASSERT_TRUE(d->menu());
    // The menu's geometry is compared in screen coordinates, so the window and the field are both
    // mapped to them first.
    const QRect win(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect field(d->mapToGlobal(QPoint(0, 0)), d->size());
    const QRect menu = d->menu()->geometry();
    EXPECT_TRUE(win.contains(menu)) << menu.y() << ".." << menu.bottom();
    EXPECT_LT(menu.bottom(), field.top());
    EXPECT_EQ(menu.height(), CCDropDown::kMenuMaxHeight);
    // Filtered down to one row, it stays over the field.
    QTest::keyClicks(d->searchInput(), QStringLiteral("york"));
    ASSERT_TRUE(testutil::waitFor([&] { return d->shownLabels().size() == 1; }));
    // The list shrinks from the top: the bottom edge stays where it was, next to the field, while
    // the height drops.
    EXPECT_EQ(d->menu()->geometry().bottom(), menu.bottom());
    EXPECT_LT(d->menu()->height(), menu.height());
    d->closeMenu();
}

// Shows both states of the closed field, one with a value and one with the hint. The callbacks are
// empty because nothing is chosen, and both fields are children of the returned page.
CC_SCREENSHOT(TimeZoneDropDown, 400, 170)
{
    auto* page = new QWidget;
    page->setFixedSize(340, 116);
    auto* chosen = new CCDropDown(CCDropDown::timeZoneOptions(QStringLiteral("Asia/Dubai"), QStringLiteral("Select your timezone"), {}), page);
    chosen->setGeometry(10, 6, 320, chosen->sizeHint().height());
    auto* empty = new CCDropDown(CCDropDown::timeZoneOptions(QString(), QStringLiteral("Select your timezone"), {}), page);
    empty->setGeometry(10, 62, 320, empty->sizeHint().height());
    return page;
}

TEST_F(DropDownTest, OpenMenuPicture)
{
    CCDropDown* d = make(QStringLiteral("Asia/Dubai"), 1);
    d->openMenu();
    QTest::keyClicks(d->searchInput(), QStringLiteral("as"));
    // Any count under 413 shows that the filter has run. Without the wait the picture could still
    // show the whole table.
    ASSERT_TRUE(testutil::waitFor([&] { return d->shownLabels().size() < 413; }));
    QCoreApplication::processEvents();
    const QString dir = screenshots::outputDir();
    QDir().mkpath(dir);
    // save() returns false when the file cannot be written, so an unusable output folder fails the
    // test.
    EXPECT_TRUE(d->menu()->grab().save(dir + QStringLiteral("/TimeZoneDropDownOpen.png")));
    // Emptied first, or the typed letters would make "aszzz".
    d->searchInput()->clear();
    QTest::keyClicks(d->searchInput(), QStringLiteral("zzz"));
    ASSERT_TRUE(testutil::waitFor([&] { return d->shownLabels().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->menu()->grab().save(dir + QStringLiteral("/TimeZoneDropDownNoData.png")));
}

} // namespace
