// The analytics summary's readers: the full reply, the fallbacks for every missing or odd key, and
// the number forms (numbers, texts of numbers, fractions, non-finite texts).
#include "model/analytics_model.h"
#include "support/qt_printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Feeds literal JSON to the summary, day and totals readers and compares the fields they give,
// mostly through tables whose failure message prints the offending input. Reading never fails as a
// whole: a missing or odd key gives its own default and leaves its neighbours alone. Text that is
// not valid JSON becomes an empty object here, so a typing slip in a case would read like "{}".
AnalyticsSummary read(const char* json) { return AnalyticsSummary::fromJson(QJsonDocument::fromJson(QByteArray(json)).object()); }

} // namespace

TEST(AnalyticsRecords, ReadsAWholeReply)
{
    const AnalyticsSummary s = read(R"({"success":true,
        "range":{"from":"2024-03-01T00:00:00","to":"2024-03-31T23:59:59","tz":"Asia/Dubai"},
        "totals":{"total":12,"sent":9,"failed":2,"pending":1,"successRate":75},
        "daily":[{"date":"2024-03-01","total":5,"sent":4,"failed":1},{"date":"2024-03-02","total":7}],
        "hourly":[{"hour":0,"total":3},{"hour":13,"total":9}],
        "peakHour":13})");
    EXPECT_EQ(s.from, "2024-03-01T00:00:00");
    EXPECT_EQ(s.to, "2024-03-31T23:59:59");
    EXPECT_EQ(s.tz, "Asia/Dubai");
    EXPECT_EQ(s.totals.total, 12);
    EXPECT_EQ(s.totals.sent, 9);
    EXPECT_EQ(s.totals.failed, 2);
    EXPECT_EQ(s.totals.pending, 1);
    EXPECT_DOUBLE_EQ(s.totals.successRate, 75);
    ASSERT_EQ(s.daily.size(), 2);
    EXPECT_EQ(s.daily[1].date, "2024-03-02");
    // This day has no sent or failed count, and its total still reads.
    EXPECT_EQ(s.daily[1].total, 7);
    ASSERT_EQ(s.hourly.size(), 2);
    EXPECT_EQ(s.hourly[1].hour, 13);
    EXPECT_EQ(s.peakHour, 13);
    // The largest total of an hour, here 9 out of 3 and 9, and not the hour it belongs to.
    EXPECT_EQ(s.maxHourly(), 9);
}

TEST(AnalyticsRecords, ADayCarriesItsSentAndFailedSplitWhenTheBackendSendsOne)
{
    struct Case {
        const char* row;
        AnalyticsDaily day;
    };
    // The last expected value tells whether the row brought a split. One usable count is enough:
    // sent "7" alone gives true with failed at 0. A null counts as absent, so the third row gives
    // false just like the fourth, which names neither.
    const Case cases[] = {
        {R"({"date":"2024-03-01","total":5,"sent":4,"failed":1})", {"2024-03-01", 5, 4, 1, true}},
        {R"({"date":"2024-03-02","total":7,"sent":"7"})", {"2024-03-02", 7, 7, 0, true}},  // the other reads 0
        {R"({"date":"2024-03-03","total":7,"failed":null})", {"2024-03-03", 7, 0, 0, false}},
        {R"({"date":"2024-03-04","total":7})", {"2024-03-04", 7, 0, 0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnalyticsDaily::fromJson(QJsonDocument::fromJson(QByteArray(c.row)).object()), c.day) << c.row;
}

TEST(AnalyticsRecords, FallsBackForMissingOrOddKeys)
{
    struct Case {
        const char* json;
        QString tz;
        qsizetype daily;
        qsizetype hourly;
        // Empty means no peak is known, which must stay distinct from 0, a valid hour.
        std::optional<qint64> peak;
    };
    // A value of the wrong kind is treated as missing: a text as range leaves tz at "UTC", and the
    // text "13" gives no peak. The number 13.9 is cut to 13 and -0.5 to 0, while a number as tz is
    // kept as the text "3".
    const Case cases[] = {
        {"{}", "UTC", 0, 0, std::nullopt},
        {R"({"range":"2024","totals":[1],"daily":{"date":"x"},"hourly":"24","peakHour":"13"})", "UTC", 0, 0, std::nullopt},
        {R"({"range":{"tz":null},"peakHour":null})", "UTC", 0, 0, std::nullopt},
        {R"({"range":{"tz":3},"peakHour":13.9})", "3", 0, 0, 13},
        {R"({"peakHour":-0.5})", "UTC", 0, 0, 0},
        // Entries that are not objects are left out; the others still read.
        {R"({"daily":[1,{"date":"2024-03-01"},null,"x"],"hourly":[[],{"hour":2}]})", "UTC", 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const AnalyticsSummary s = read(c.json);
        EXPECT_EQ(s.tz, c.tz) << c.json;
        // None of the cases carries a "from", so the same default is expected for all of them.
        EXPECT_EQ(s.from, "") << c.json;
        EXPECT_EQ(s.daily.size(), c.daily) << c.json;
        EXPECT_EQ(s.hourly.size(), c.hourly) << c.json;
        EXPECT_EQ(s.peakHour, c.peak) << c.json;
        EXPECT_EQ(s.totals.total, 0) << c.json;
        EXPECT_DOUBLE_EQ(s.totals.successRate, 0) << c.json;
    }
    // A daily row without a date keeps "".
    EXPECT_EQ(read(R"({"daily":[{"total":1}]})").daily.value(0).date, "");
}

TEST(AnalyticsRecords, ReadsNumbersInTheirForms)
{
    struct Case {
        const char* value;
        qint64 asInt;
        double asDouble;
    };
    // As an integer, a number is cut toward zero (-3.7 gives -3), but a text must be an integer as
    // a whole, so "12.5" gives 0 there and 12.5 as a double. Texts that are not finite give 0,
    // including "1e999", which overflows. The last case is 2^53 + 1, which a double cannot hold,
    // so it fails if the integer is read by way of a double.
    const Case cases[] = {
        {"12", 12, 12},           {"\"12\"", 12, 12},       {"\"12.5\"", 0, 12.5},   {"12.9", 12, 12.9},
        {"-3.7", -3, -3.7},       {"\"87.5\"", 0, 87.5},   {"\"abc\"", 0, 0},
        {"\"nan\"", 0, 0},        {"\"inf\"", 0, 0},       {"\"1e999\"", 0, 0},     {"true", 0, 0},
        {"null", 0, 0},           {"[3]", 0, 0},           {"9007199254740993", 9007199254740993LL, 9007199254740993.0},
    };
    for (const Case& c : cases) {
        // The value is pasted in unquoted, so a case brings its own quotes. Both keys get the same
        // value: "12.5" as a text must give total 0 and successRate 12.5 from one row.
        const QJsonObject row =
            QJsonDocument::fromJson(QByteArray(R"({"total":)") + c.value + R"(,"successRate":)" + c.value + "}").object();
        EXPECT_EQ(AnalyticsTotals::fromJson(row).total, c.asInt) << c.value;
        EXPECT_DOUBLE_EQ(AnalyticsTotals::fromJson(row).successRate, c.asDouble) << c.value;
    }
    EXPECT_EQ(AnalyticsTotals::fromJson({}).pending, 0);
}

TEST(AnalyticsRecords, LargestHourIsAtLeastOne)
{
    // The floor of 1 holds for no hours at all and for hours that are all zero, so a caller can
    // divide by the result.
    EXPECT_EQ(AnalyticsSummary::empty().maxHourly(), 1);
    EXPECT_EQ(read(R"({"hourly":[{"hour":1,"total":0},{"hour":2,"total":0}]})").maxHourly(), 1);
    // Above the floor, the real maximum comes back unchanged.
    EXPECT_EQ(read(R"({"hourly":[{"hour":1,"total":1},{"hour":2,"total":1000}]})").maxHourly(), 1000);
}
