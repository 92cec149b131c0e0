// The analytics page: its date and hour formats, the period arithmetic (across summer-time changes,
// with the TZ variable), the bar heights, and against the recording server the request, what each
// reply shows, the presets and date picking, and the failure view.
#include "pages/v2/analytics_page.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/pull_to_refresh.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "theme/app_colors.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_empty_state.h"
#include "widgets/styled_label.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

using testutil::waitFor;

namespace {

// Local time follows TZ while it lives (the C library reads it again on tzset).
class ScopedTimeZone {
public:
    // Records both whether TZ was set and its value, because qgetenv gives an empty array for an
    // unset variable and for an empty one alike; the destructor needs to tell the two apart.
    explicit ScopedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_was(qgetenv("TZ"))
    {
        // The variable has to be in place before tzset runs, or the library would go on with the
        // zone it read earlier.
        qputenv("TZ", zone);
        tzset();
    }
    // Puts back the state found at construction. A variable that was not set is removed rather
    // than set to an empty text, which the C library may take as UTC instead of the system's own
    // zone.
    ~ScopedTimeZone()
    {
        if (m_had) qputenv("TZ", m_was);
        else qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_was;
};

// Builds a local time, so the instant it names depends on the zone in force when it is called.
// Call it after the ScopedTimeZone of the block has been made. The default noon lies away from the
// clock changes tested here, which happen at night.
QDateTime at(int y, int m, int d, int h = 12, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

} // namespace

TEST(AnalyticsFormats, HoursDatesAndBars)
{
    // The edges of a 12-hour clock: 0 is 12 AM, 12 is 12 PM and 13 wraps to 1 PM. A missing hour
    // is a dash, which keeps it apart from hour 0.
    const std::pair<std::optional<qint64>, const char*> hours[] = {
        {std::nullopt, "—"}, {0, "12 AM"}, {9, "9 AM"}, {11, "11 AM"}, {12, "12 PM"}, {13, "1 PM"}, {23, "11 PM"}};
    for (const auto& [hour, text] : hours) EXPECT_EQ(AnalyticsPage::_formatHour(hour), QString::fromUtf8(text)) << text;

    // A text needs exactly three parts between dashes to be shortened, otherwise it comes back
    // unchanged. A month number outside 1 to 12 is shown as it was written, while a month that is
    // no number counts as January. The day loses its leading zero, and a day that is no number is
    // kept as text.
    const std::pair<const char*, const char*> dates[] = {
        {"2024-03-07", "Mar 7"}, {"2024-12-31", "Dec 31"}, {"2024-13-07", "13 7"}, {"2024-00-07", "00 7"},
        {"20240307", "20240307"}, {"2024-03", "2024-03"}, {"2024-03-07-1", "2024-03-07-1"}, {"2024-xx-07", "Jan 7"},
        {"2024-03-ab", "Mar ab"}, {"", ""}};
    for (const auto& [text, shown] : dates) EXPECT_EQ(AnalyticsPage::_shortDate(text), shown) << text;

    EXPECT_EQ(AnalyticsPage::_ymd(at(2024, 3, 7)), "2024-03-07");
    // The axis names some hours and leaves others blank: 3 and 21 get a label, and 4 between them
    // gets an empty text, so neighbouring labels don't crowd each other.
    EXPECT_EQ(AnalyticsHourlyBars::labelFor(3), "3 AM");
    EXPECT_EQ(AnalyticsHourlyBars::labelFor(4), "");
    EXPECT_EQ(AnalyticsHourlyBars::labelFor(21), "9 PM");

    // Heights are a share of 130 pixels: 500 of 1000 gives 65. One of 1000 would be 0.13, too thin
    // to see, so it is raised to 2.6, while a count of 0 stays at 0.
    EXPECT_DOUBLE_EQ(AnalyticsHourlyBars::barHeight(0, 1), 0);
    EXPECT_DOUBLE_EQ(AnalyticsHourlyBars::barHeight(1, 1000), 2.6);
    EXPECT_DOUBLE_EQ(AnalyticsHourlyBars::barHeight(500, 1000), 65);
    EXPECT_DOUBLE_EQ(AnalyticsHourlyBars::barHeight(1000, 1000), 130);
    // A greatest count of 0 must give 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(AnalyticsHourlyBars::barHeight(3, 0), 0);
}

TEST(AnalyticsPeriod, CountsFixedSpansOfHours)
{
    {
        // No change of clocks in the 30 days before.
        ScopedTimeZone utc("UTC");
        // The 18:30 is dropped first: 30 x 24 hours before midnight on 31 March is midnight on 1
        // March. The request then runs to the last second of the end day.
        const auto p = AnalyticsPage::presetPeriod(30, at(2024, 3, 31, 18, 30));
        EXPECT_EQ(AnalyticsPage::requestRange(p), std::make_pair(QStringLiteral("2024-03-01T00:00:00"), QStringLiteral("2024-03-31T23:59:59")));
        // The period was made at 18:30 and is checked here at noon, so the chip depends on the
        // date of "now" and not on its hour.
        EXPECT_TRUE(AnalyticsPage::presetActive(30, p, at(2024, 3, 31)));
        EXPECT_FALSE(AnalyticsPage::presetActive(7, p, at(2024, 3, 31)));
        EXPECT_FALSE(AnalyticsPage::presetActive(30, p, at(2024, 4, 1)));  // To is no longer today
    }
    {
        // Summer time begins on 31 March 2024 in Berlin: 30 x 24 hours before 10 April lands at 23:00
        // on 10 March, so the request starts a day earlier; the chip is still active.
        ScopedTimeZone berlin("Europe/Berlin");
        // Midnight on 10 April is 22:00 UTC on the 9th. Going back 720 hours gives 22:00 UTC on 10
        // March, which is 23:00 in Berlin's winter time.
        const QDateTime now = at(2024, 4, 10);
        const auto p = AnalyticsPage::presetPeriod(30, now);
        EXPECT_EQ(p.from.time(), QTime(23, 0));
        EXPECT_EQ(AnalyticsPage::requestRange(p).first, "2024-03-10T00:00:00");
        EXPECT_TRUE(AnalyticsPage::presetActive(30, p, now));
        // The same days picked by hand span 30 days less an hour: no chip is active.
        const AnalyticsPage::Period picked{QDate(2024, 3, 11).startOfDay(), QDate(2024, 4, 10).startOfDay()};
        // From 11 March to 10 April is 719 hours here. That holds 29 whole days of 24 hours, so
        // the span matches 29 and not 30.
        EXPECT_FALSE(AnalyticsPage::presetActive(30, picked, now));
        EXPECT_TRUE(AnalyticsPage::presetActive(29, picked, now));
        // Across the change back (27 October) the span ends at 01:00 of the day: the same dates.
        const auto autumn = AnalyticsPage::presetPeriod(7, at(2024, 10, 30));
        // Midnight on 30 October is 23:00 UTC on the 29th; 168 hours earlier is 23:00 UTC on the
        // 22nd, which is 01:00 summer time on the 23rd.
        EXPECT_EQ(AnalyticsPage::requestRange(autumn).first, "2024-10-23T00:00:00");
    }
    {
        // Santiago's clocks jump from midnight to 01:00 on 8 September 2024: that day has no 00:00,
        // and its "midnight" is 01:00, still a date for the request.
        ScopedTimeZone santiago("America/Santiago");
        // The start of this day has to be looked up and can't be assumed to be 00:00, a time that
        // does not exist on it.
        const QDateTime midnight = AnalyticsPage::_dateOnly(at(2024, 9, 8, 15));
        ASSERT_TRUE(midnight.isValid());
        EXPECT_EQ(midnight.date(), QDate(2024, 9, 8));
        EXPECT_EQ(AnalyticsPage::_ymd(midnight), "2024-09-08");
        const auto p = AnalyticsPage::presetPeriod(7, at(2024, 9, 8, 15));
        // 01:00 on 8 September is 04:00 UTC. 168 hours earlier, under the winter offset of four
        // hours, that is exactly 00:00 on 1 September.
        EXPECT_EQ(AnalyticsPage::requestRange(p), std::make_pair(QStringLiteral("2024-09-01T00:00:00"), QStringLiteral("2024-09-08T23:59:59")));
    }
}

namespace {

// A reply with every part filled in. Sent, failed and pending add up to the total (1100 + 100 + 34
// = 1234), and the peak hour is the one with the greatest count. The days carry totals but no sent
// or failed counts, which decides what the volume chart can draw.
const QByteArray kFull = R"({"success":true,
    "range":{"from":"2024-03-01","to":"2024-03-31","tz":"Asia/Dubai"},
    "totals":{"total":1234,"sent":1100,"failed":100,"pending":34,"successRate":89.1},
    "daily":[{"date":"2024-03-01","total":40},{"date":"2024-03-02","total":90},{"date":"2024-03-31","total":60}],
    "hourly":[{"hour":0,"total":1},{"hour":1,"total":1000},{"hour":2,"total":0},{"hour":3,"total":500}],
    "peakHour":1})";

// Puts a signed-in page in a navigator against the recording server, under UTC and with a fixed
// clock. Tests steer it through the reply list and wait on the count of finished loads, so a test
// that swaps the replies also has to set the served count back to 0.
class AnalyticsPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The sign-in and the API base must both be set before a page is made, because a page is
        // already loading when its constructor returns.
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        // Hands out the replies in order and then repeats the last: with two replies, a third
        // request gets the second again. The list must hold at least one reply, or the index would
        // be -1.
        server.setHandler([this](const RecordedRequest&) { return replies.at(qMin(served++, int(replies.size()) - 1)); });
        server.useAsApiBase();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A route under the page, so that a test can pop the page and open another one.
        nav->push(new QWidget, QStringLiteral("Home"));
    }
    void TearDown() override
    {
        // A failure test may end with its bar still showing, so the bar goes before the window is
        // taken down.
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    // Opens the page at a fixed "now" and returns after its first load. It waits for a count of 1,
    // so a test that opens a second page has to set the count back to 0 first, or the wait ends at
    // once.
    AnalyticsPage& open(const QDateTime& now = at(2024, 3, 31, 18, 30))
    {
        page = new AnalyticsPage(true, nullptr, [now] { return now; });
        // The load is already under way, so the signal is connected before the event loop runs
        // again and can deliver the reply.
        QObject::connect(page, &AnalyticsPage::loadEnded, page, [this] { ++ended; });
        nav->push(page, QStringLiteral("Analytics"));
        EXPECT_TRUE(loadsEnded(1));
        return *page;
    }
    // Counts finished loads since the test began or last reset the count. Waiting for a number,
    // rather than for the page to be idle, can't be satisfied by the moment before a reload
    // starts.
    bool loadsEnded(int n) { return waitFor([&] { return ended >= n; }); }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Gives null when the page has no child with both this name and this type, which is how the
    // tests check that a part is absent. The page must still be alive.
    template <class T>
    T* find(const char* name) const { return page->findChild<T*>(QString::fromLatin1(name)); }
    // The ring's legend entries come first and the volume chart's after them; tests rely on that
    // order when they compare or skip entries.
    QStringList legends() const
    {
        QStringList out;
        for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("legend"))) out << w->accessibleName();
        return out;
    }
    // Formats the number each figure was given instead of reading what is painted, so the result
    // doesn't hang on how far a count-up has run. The peak hour is a plain label and is added
    // last.
    QStringList figureValues() const
    {
        QStringList out;
        for (auto* n : page->findChildren<CCAnimatedNumber*>(QStringLiteral("figureValue")))
            out << CCAnimatedNumber::format(qreal(n->options().value));
        if (auto* peak = find<StyledLabel>("peakValue")) out << peak->text();
        return out;
    }
    QList<std::pair<QString, QString>> requested() const
    {
        QList<std::pair<QString, QString>> out;
        for (const RecordedRequest& r : server.requests) out.append({r.queryValue("from"), r.queryValue("to")});
        return out;
    }
    bool chipSelected(int days) const { return page->presetChip(days)->options().selected; }

    // Declared first, so that the zone is set before the other members are built and is put back
    // after they are gone.
    ScopedTimeZone utc{"UTC"};
    ScopedFakeStores stores;
    ScopedFakePickers pickers;
    RecordingHttpServer server;
    QList<CannedResponse> replies{CannedResponse::json(200, kFull)};
    int served = 0;
    int ended = 0;
    Navigator* nav = nullptr;
    // The navigator owns the page once it is pushed; this turns null when the page is deleted
    // instead of dangling.
    QPointer<AnalyticsPage> page;
};

} // namespace

TEST_F(AnalyticsPageTest, FirstOpenAsksForThirtyDaysAndShowsEveryFigure)
{
    AnalyticsPage& p = open();
    // Opening the page costs exactly one request.
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_TRUE(r.path.endsWith("/inst-1/analytics/summary")) << r.path.toStdString();
    EXPECT_EQ(r.queryNames(), QStringList({"token", "from", "to"}));
    EXPECT_EQ(requested().value(0), std::make_pair(QStringLiteral("2024-03-01T00:00:00"), QStringLiteral("2024-03-31T23:59:59")));
    EXPECT_EQ(p.fromField()->value(), "Mar 1");
    EXPECT_EQ(p.toField()->value(), "Mar 31");
    EXPECT_TRUE(chipSelected(30));
    EXPECT_FALSE(chipSelected(7));
    EXPECT_FALSE(chipSelected(90));
    EXPECT_FALSE(p.isLoading());

    // The last entry is the peak hour 1 as a clock time. Pending is not among the figures and
    // shows in the ring's legend below.
    EXPECT_EQ(figureValues(), QStringList({"1,234", "1,100", "100", "1 AM"}));
    ASSERT_TRUE(find<CCRing>("successRing"));
    EXPECT_DOUBLE_EQ(find<CCRing>("successRing")->options().value, 89.1);
    // The first three belong to the ring, the last two to the volume chart, which has no pending
    // entry.
    EXPECT_EQ(legends(), QStringList({"Sent 1,100", "Failed 100", "Pending 34", "Sent 1,100", "Failed 100"}));
    ASSERT_TRUE(find<QWidget>("peakLegend"));
    EXPECT_EQ(find<QWidget>("peakLegend")->accessibleName(), "Peak: 1 AM");
    // The days of this reply have no sent or failed counts, so the chart draws one line of totals.
    EXPECT_TRUE(find<CCSparkline>("dailySparkline"));
    EXPECT_EQ(find<StyledLabel>("firstDate")->text(), "Mar 1");
    EXPECT_EQ(find<StyledLabel>("lastDate")->text(), "Mar 31");
    auto* bars = find<AnalyticsHourlyBars>("hourlyBars");
    ASSERT_TRUE(bars);
    // The bars keep the four hours of the reply and do not fill up to 24.
    EXPECT_EQ(bars->rows().size(), 4);
    EXPECT_TRUE(bars->isPeak(1));
    EXPECT_FALSE(bars->isPeak(0));
    EXPECT_FALSE(find<CCEmptyState>("analyticsEmpty"));
    // The zone's label is looked for by its text among all labels of the page.
    bool tzShown = false;
    for (auto* l : page->findChildren<StyledLabel*>()) tzShown = tzShown || l->text() == "(Asia/Dubai)";
    EXPECT_TRUE(tzShown);
}

TEST_F(AnalyticsPageTest, TheVolumeChartDrawsTheSentAndFailedLinesItsLegendNames)
{
    replies = {CannedResponse::json(200, R"({"success":true,"totals":{"total":130,"sent":110,"failed":20},
        "daily":[{"date":"2024-03-01","total":40,"sent":35,"failed":5},{"date":"2024-03-02","total":90,"sent":75,"failed":15}],
        "hourly":[{"hour":9,"total":130}],"peakHour":9})")};
    open();
    auto* sent = find<CCSparkline>("dailySentLine");
    auto* failed = find<CCSparkline>("dailyFailedLine");
    ASSERT_TRUE(sent && failed);
    // The line of totals gives way to the two lines and is not drawn beside them.
    EXPECT_FALSE(find<CCSparkline>("dailySparkline"));
    EXPECT_EQ(sent->options().values, (QList<qreal>{35, 75}));
    EXPECT_EQ(failed->options().values, (QList<qreal>{5, 15}));
    EXPECT_EQ(sent->options().color, AppColors::green);
    EXPECT_EQ(failed->options().color, AppColors::rose);
    // One scale from 0, so the failed line stands below the sent one.
    ASSERT_TRUE(sent->options().scale && failed->options().scale);
    // The top is the greatest value of both lines, 75 from the sent one, so 15 failed stands at a
    // fifth of the height.
    EXPECT_EQ(*sent->options().scale, (CCSparkline::Scale{0, 75}));
    EXPECT_EQ(*failed->options().scale, *sent->options().scale);
    // This reply has no pending count, so the ring's legend has two entries and the chart's begin
    // at index 2.
    EXPECT_EQ(legends().mid(2), QStringList({"Sent 110", "Failed 20"}));

    // The four figures stand in two rows of equal cards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<QWidget*> cards;
    for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("figure"))) cards << w;
    ASSERT_EQ(cards.size(), 4);
    // Sorting by height on the page puts the upper row in places 0 and 1 and the lower row in 2
    // and 3. Which card comes first within a row makes no difference to the checks.
    std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    EXPECT_EQ(cards[0]->height(), cards[1]->height());
    EXPECT_EQ(cards[2]->height(), cards[3]->height()) << "Failed beside Peak Hour";
    EXPECT_EQ(cards[0]->height(), cards[2]->height());
}

TEST_F(AnalyticsPageTest, WhatEachSummaryShows)
{
    struct Case {
        const char* name;
        QByteArray reply;
        qreal ring;          // -1: no ring
        QStringList legends;
        bool enoughDays;
        QString firstDate, lastDate;  // "" for no date row
        bool empty;
        const char* peak;
    };
    // The rate is held between 0 and 100, so 120 gives 100 and -5 gives 0. A total sent as the
    // text "12" is read as 12, but "12.5" counts as 0 and brings the empty view even though 3 were
    // sent. The peak hour is shown as the reply names it, even with nothing sent.
    const Case cases[] = {
        {"rate above 100 and no pending", R"({"success":true,"totals":{"total":2,"sent":2,"successRate":120},
            "daily":[{"date":"2024-03-07","total":2}],"hourly":[{"hour":9,"total":0},{"hour":10,"total":0}]})",
         100, {"Sent 2", "Failed 0", "Sent 2", "Failed 0"}, false, "Mar 7", "Mar 7", false, "—"},
        {"negative rate, no days, no peak", R"({"success":true,"totals":{"total":"12","successRate":-5}})",
         0, {"Sent 0", "Failed 0", "Sent 0", "Failed 0"}, false, "", "", false, "—"},
        {"nothing sent", R"({"success":true,"totals":{"total":0},"peakHour":3})", -1, {}, false, "", "", true, "3 AM"},
        {"total as a fraction text", R"({"success":true,"totals":{"total":"12.5","sent":3}})", -1, {}, false, "", "", true, "—"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replies = {CannedResponse::json(200, c.reply)};
        // Without these resets the new reply list would be entered part-way, and the wait in
        // open() would be met by the load of the case before.
        served = 0;
        ended = 0;
        open();
        auto* ring = find<CCRing>("successRing");
        EXPECT_EQ(ring != nullptr, c.ring >= 0);
        if (ring) {
            EXPECT_DOUBLE_EQ(ring->options().value, c.ring);
            EXPECT_EQ(CCRing::percentText(ring->options().value), QString::number(c.ring) + "%");
        }
        EXPECT_EQ(legends(), c.legends);
        // One day or none is too little for a line, so the note stands in its place unless the
        // whole page is empty.
        EXPECT_EQ(find<StyledLabel>("notEnoughData") != nullptr, !c.empty && !c.enoughDays);
        EXPECT_EQ(find<StyledLabel>("firstDate") ? find<StyledLabel>("firstDate")->text() : QString(), c.firstDate);
        EXPECT_EQ(find<StyledLabel>("lastDate") ? find<StyledLabel>("lastDate")->text() : QString(), c.lastDate);
        EXPECT_EQ(find<CCEmptyState>("analyticsEmpty") != nullptr, c.empty);
        // All hours of such a reply count 0 and it names no peak, so no bar is marked and the
        // legend entry is left out as well.
        if (auto* bars = find<AnalyticsHourlyBars>("hourlyBars")) {
            for (int i = 0; i < bars->rows().size(); ++i) EXPECT_FALSE(bars->isPeak(i));
            EXPECT_FALSE(find<QWidget>("peakLegend"));
        }
        EXPECT_EQ(find<StyledLabel>("peakValue")->text(), QString::fromUtf8(c.peak));
        nav->pop();
        // Runs the deletion that the pop has put off, so the old page is gone before the next case
        // opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AnalyticsPageTest, PresetsAndPickedDatesReload)
{
    AnalyticsPage& p = open();
    page->presetChip(7)->click();
    ASSERT_TRUE(loadsEnded(2));
    // Seven days before 31 March.
    EXPECT_EQ(requested().value(1).first, "2024-03-24T00:00:00");
    EXPECT_TRUE(chipSelected(7));
    EXPECT_FALSE(chipSelected(30));

    // From after To moves To to the same day; the picker offers 2020-01-01 to today.
    pickers.pickers.dates = {QDate(2024, 3, 31), QDate(2024, 3, 5), std::nullopt};
    // Each click on a field takes the next prepared answer: 31 March for From, 5 March for To,
    // then a cancelled picker.
    p.fromField()->click();
    ASSERT_TRUE(loadsEnded(3));
    ASSERT_EQ(pickers.pickers.calls.size(), 1);
    // The picker opens on the From date in force, the 24th set by the 7-day chip.
    EXPECT_EQ(pickers.pickers.calls[0].date, (DatePickRequest{QDate(2024, 3, 24), QDate(2020, 1, 1), QDate(2024, 3, 31)}));
    // A range of one day still asks for the whole of it, from its first to its last second.
    EXPECT_EQ(requested().value(2), std::make_pair(QStringLiteral("2024-03-31T00:00:00"), QStringLiteral("2024-03-31T23:59:59")));
    EXPECT_EQ(p.fromField()->value(), "Mar 31");
    EXPECT_EQ(p.toField()->value(), "Mar 31");
    for (int days : {7, 30, 90}) EXPECT_FALSE(chipSelected(days));

    // To before From moves From to the same day.
    p.toField()->click();
    ASSERT_TRUE(loadsEnded(4));
    EXPECT_EQ(requested().value(3), std::make_pair(QStringLiteral("2024-03-05T00:00:00"), QStringLiteral("2024-03-05T23:59:59")));
    EXPECT_EQ(p.fromField()->value(), "Mar 5");

    // A cancelled picker changes nothing and asks for nothing.
    p.toField()->click();
    ASSERT_TRUE(waitFor([&] { return pickers.pickers.calls.size() == 3; }));
    // Leaves time for an unwanted request to arrive. The four counted are the opening, the chip
    // and the two dates picked.
    testutil::spin(50);
    EXPECT_EQ(server.requests.size(), 4);
    EXPECT_EQ(p.toField()->value(), "Mar 5");

    // Picking the 30 days by hand lights the chip as the preset does.
    pickers.pickers.dates = {QDate(2024, 3, 1), QDate(2024, 3, 31)};
    // From is moved first, to a day before the current To of 5 March, so neither date pushes the
    // other. Each pick loads by itself, hence loads 5 and 6.
    p.fromField()->click();
    ASSERT_TRUE(loadsEnded(5));
    p.toField()->click();
    ASSERT_TRUE(loadsEnded(6));
    EXPECT_TRUE(chipSelected(30));
}

TEST_F(AnalyticsPageTest, AFailedLoadSaysWhyAndNeverShowsZeros)
{
    struct Case {
        const char* name;
        CannedResponse reply;
        const char* snack;
    };
    // Only the reply's "message" is fit for the operator; an "error" text is replaced by the
    // general wording. A 200 that says it is no success counts as a failure too, and its total of
    // 5 is not shown.
    const Case cases[] = {
        {"refused with a message", CannedResponse::json(500, R"({"message":"Analytics are down"})"), "Analytics are down"},
        {"refused without one", CannedResponse::json(403, R"({"error":"secret detail"})"), "Failed to load analytics"},
        {"ok but not a success", CannedResponse::json(200, R"({"success":false,"totals":{"total":5}})"), "Failed to load analytics"},
        {"not JSON", {200, "<html>", "text/html", {}}, "Failed to load analytics"},
    };
    AnalyticsPage& p = open();
    ASSERT_TRUE(find<CCRing>("successRing"));
    // The count of finished loads runs on through this test and is not reset per case, so each
    // step waits for one more.
    int loads = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replies = {c.reply};
        served = 0;
        // From the second case on this chip is already selected, and a click on it must still load
        // again.
        p.presetChip(90)->click();
        ASSERT_TRUE(loadsEnded(++loads));
        EXPECT_TRUE(waitFor([&] { return snackText() == QString::fromUtf8(c.snack); })) << snackText().toStdString();
        EXPECT_FALSE(find<CCRing>("successRing"));
        // The empty summary is what the page holds, but it never shows as zeros or "No data".
        EXPECT_EQ(p.summary()->totals.total, 0);
        EXPECT_FALSE(find<CCEmptyState>("analyticsEmpty"));
        EXPECT_TRUE(figureValues().isEmpty());
        auto* failed = find<CCEmptyState>("analyticsFailed");
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->options().message, QString::fromUtf8(c.snack));
        // Several cases end in the same wording, so a bar left standing would satisfy the next
        // case's wait before its own bar came.
        OverlayHost::of(&window)->hideCurrentSnackBar();
    }
    // With the bar gone, the view's "Try again" loads again.
    replies = {CannedResponse::json(200, kFull)};
    served = 0;
    auto* again = qobject_cast<QAbstractButton*>(find<CCEmptyState>("analyticsFailed")->action());
    ASSERT_TRUE(again);
    again->click();
    ASSERT_TRUE(loadsEnded(++loads));
    EXPECT_TRUE(find<CCRing>("successRing"));
    EXPECT_FALSE(find<CCEmptyState>("analyticsFailed"));
    EXPECT_FALSE(p.failure());
    // The snack bar's Retry loads again, and a good reply brings the charts back.
    replies = {CannedResponse::json(500, "{}"), CannedResponse::json(200, kFull)};
    // The chip's load takes the 500 and the retry takes the good reply.
    served = 0;
    p.presetChip(7)->click();
    ASSERT_TRUE(loadsEnded(++loads));
    ASSERT_TRUE(waitFor([&] { return OverlayHost::of(&window)->currentSnackBar() != nullptr; }));
    auto* retry = OverlayHost::of(&window)->currentSnackBar()->actionButton();
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(loadsEnded(++loads));
    EXPECT_TRUE(find<CCRing>("successRing"));
}

TEST_F(AnalyticsPageTest, ShowsTheSpinnerUntilTheFirstReply)
{
    // Answers every request with the full reply, in place of the fixture's list.
    server.setHandler([](const RecordedRequest&) { return CannedResponse::json(200, kFull); });
    // Built by hand, because open() returns after the first load and the state before it is what
    // matters here.
    page = new AnalyticsPage(true, nullptr, [] { return at(2024, 3, 31); });
    QObject::connect(page, &AnalyticsPage::loadEnded, page, [this] { ++ended; });
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(find<QWidget>("analyticsFirstLoad"));
    EXPECT_FALSE(find<QWidget>("analyticsFigures"));
    nav->push(page, QStringLiteral("Analytics"));
    ASSERT_TRUE(loadsEnded(1));
    EXPECT_FALSE(find<QWidget>("analyticsFirstLoad"));
    // A reload keeps the figures in place and shows only the title's spinner.
    EXPECT_TRUE(find<QWidget>("analyticsLoading")->isHidden());
    // This pointer turns null if the figures are deleted, so the comparison below fails when the
    // page rebuilds them; the check after it rules out that both sides are null.
    QPointer<QWidget> figures = find<QWidget>("analyticsFigures");
    page->pullToRefresh()->refresh();
    EXPECT_TRUE(page->isLoading());
    EXPECT_FALSE(find<QWidget>("analyticsLoading")->isHidden());
    EXPECT_EQ(find<QWidget>("analyticsFigures"), figures.data()) << "the figures stay in place while reloading";
    EXPECT_TRUE(find<QWidget>("analyticsFigures"));
    EXPECT_FALSE(find<QWidget>("analyticsFirstLoad"));
    // Waits for the reload so that no request is still open when the page is torn down.
    ASSERT_TRUE(loadsEnded(2));
}

TEST_F(AnalyticsPageTest, Screenshots)
{
    const auto shot = [&](const QString& name, const QSize& size, const QByteArray& reply) {
        // The reply is copied into the handler, which stays installed after this call has
        // returned.
        server.setHandler([reply](const RecordedRequest&) { return CannedResponse::json(200, reply); });
        const QString file = screenshots::capture(name, size, [&]() -> QWidget* {
            auto* p = new AnalyticsPage(true, nullptr, [] { return at(2024, 3, 31); });
            // The picture's size less 24 pixels of margin on each side.
            p->setFixedSize(size - QSize(48, 48));
            waitFor([&] { return !p->isLoading(); });
            return p;
        });
        EXPECT_FALSE(file.isEmpty()) << name.toStdString();
    };
    QByteArray hourly;
    // Invented counts that are the same on every run. The remainder keeps each below 90, and hour
    // 14 gets 120 more, 79 + 120 = 199, so the peak hour named in the reply really has the tallest
    // bar.
    for (int h = 0; h < 24; ++h)
        hourly += (h ? "," : "") + QStringLiteral(R"({"hour":%1,"total":%2})").arg(h).arg((h * 37 + 11) % 90 + (h == 14 ? 120 : 0)).toUtf8();
    QByteArray daily;
    // The day is padded to two digits, since the dates must read like 2024-03-01.
    for (int d = 1; d <= 30; ++d)
        daily += (d > 1 ? "," : "") + QStringLiteral(R"({"date":"2024-03-%1","total":%2,"sent":%3,"failed":%4})")
                                          .arg(d, 2, 10, QChar('0'))
                                          .arg(40 + (d * 53) % 70)
                                          .arg(34 + (d * 53) % 62)
                                          .arg(2 + (d * 7) % 9)
                                          .toUtf8();
    // The totals agree with each other: 2190 + 214 + 76 = 2480, and 2190 of 2480 is 88.3 percent.
    shot(QStringLiteral("AnalyticsPage"), QSize(460, 1320),
         R"({"success":true,"range":{"tz":"Asia/Dubai"},"totals":{"total":2480,"sent":2190,"failed":214,"pending":76,"successRate":88.3},"daily":[)" + daily
             + R"(],"hourly":[)" + hourly + R"(],"peakHour":14})");
    shot(QStringLiteral("AnalyticsPageEmpty"), QSize(460, 860), R"({"success":true,"totals":{"total":0}})");
}
