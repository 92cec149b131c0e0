// The campaign record: its readers on awkward values, and what a card derives from it (status label
// and tone, actions, pause and spreading texts, counts line, processed share).
#include "model/campaign.h"
#include "support/qt_printers.h"
#include "theme/app_colors.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Parses the text and hands the object to the reader. Bad JSON gives an empty object here, which
// would show up as a campaign full of defaults and not as a parse error.
Campaign read(const char* json) { return Campaign::fromMap(QJsonDocument::fromJson(QByteArray(json)).object()); }

} // namespace

// One object carries a different awkward kind in each key, so a reader that fails on one of them
// shows up without hiding the others. Numbers are truncated, and other kinds in a count field give
// 0.
TEST(CampaignRecord, ReadsEachKeyTolerantly)
{
    const Campaign c = read(R"({"id":42,"status":"running","recipientsTotal":10.9,"sentCount":"7",
                                "failedCount":-2.7,"skippedCount":null,"excludedCount":true,"coldCount":3,
                                "dripProjectedDays":4.0,"contentForcedDrip":"true"})");
    // The id is sent as a number and held as text.
    EXPECT_EQ(c.id, "42");
    EXPECT_EQ(c.messageType, "TEXT");  // absent
    EXPECT_EQ(c.pauseReason, "");
    EXPECT_EQ(c.recipientsTotal, 10);  // truncated toward zero
    EXPECT_EQ(c.sentCount, 0);         // a text of digits is not a number
    // Truncation and not rounding down: -2.7 gives -2, where a floor would give -3.
    EXPECT_EQ(c.failedCount, -2);
    EXPECT_EQ(c.skippedCount, 0);
    // A JSON true is not taken as 1.
    EXPECT_EQ(c.excludedCount, 0);
    EXPECT_EQ(c.coldCount, 3);
    EXPECT_EQ(c.dripProjectedDays, 4);
    EXPECT_FALSE(c.contentForcedDrip);  // only the JSON true

    // An absent status stays empty, unlike the message type, which falls back to "TEXT". The
    // status table below therefore needs a row for the empty status.
    const Campaign empty = read("{}");
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.status, "");
    EXPECT_TRUE(read(R"({"messageType":"DOCUMENT","contentForcedDrip":true})").isMedia());
    EXPECT_TRUE(read(R"({"contentForcedDrip":true})").contentForcedDrip);
    // The type is compared with its case, so "document" is not media while "DOCUMENT" is.
    EXPECT_FALSE(read(R"({"messageType":"document"})").isMedia());
}

// The actions are compared as an ordered list, so a row also fixes the order: "pause" before
// "cancel" for a running campaign.
struct StatusCase {
    const char* status;
    const char* label;
    QColor tone;
    QStringList actions;
    bool polls;
};

// A status outside the known words falls through to its own upper-cased text, the muted tone, no
// actions and no polling. That is why "Running" becomes "RUNNING" and not "SENDING".
TEST(CampaignRecord, StatusTable)
{
    const QList<StatusCase> cases{
        {"running", "SENDING", AppColors::green, {"pause", "cancel"}, true},
        {"queued", "QUEUED", AppColors::gold, {"cancel"}, true},
        {"paused", "PAUSED", AppColors::amber, {"resume", "cancel"}, false},
        {"completed", "DONE", AppColors::green, {}, false},
        {"failed", "FAILED", AppColors::rose, {}, false},
        {"cancelled", "CANCELLED", AppColors::muted, {}, false},
        // Compared exactly: another case is another status.
        {"Running", "RUNNING", AppColors::muted, {}, false},
        {"draft", "DRAFT", AppColors::muted, {}, false},
        {"", "", AppColors::muted, {}, false},
    };
    // Only the status is set and the other fields keep their defaults, so a mismatch points at the
    // status mapping.
    for (const StatusCase& t : cases) {
        Campaign c;
        c.status = QString::fromUtf8(t.status);
        EXPECT_EQ(c.statusLabel(), QString::fromUtf8(t.label)) << t.status;
        EXPECT_EQ(c.statusColor(), t.tone) << t.status;
        EXPECT_EQ(c.actions(), t.actions) << t.status;
        // Polling goes with running and queued. A paused campaign offers actions but does not
        // poll.
        EXPECT_EQ(c.keepsPolling(), t.polls) << t.status;
    }
}

// In these rows text and icon are absent together, meaning there is no detail to show. The tone
// has no absent value, so it is muted in that case.
struct DetailCase {
    const char* name;
    const char* status;
    const char* pauseReason;
    bool forcedDrip;
    int days;
    std::optional<QString> text;
    QColor tone;
    std::optional<Icon> icon;
};

// The rows fix the order of the decision. A paused status looks at the reason alone; completed,
// failed and cancelled give no text, even with a reason or a drip set; then a forced drip is
// described; last, a projection of two days or more. Reasons match with their case, except that
// "breaker_" matches as a prefix, so "Manual" ends as plain "Paused.".
TEST(CampaignRecord, PauseAndSpreadingTexts)
{
    // Builds the expected sentence for ordinary spreading, so spread(3) reads "over ~3 days".
    const auto spread = [](int days) {
        return QStringLiteral("Spreading cold contacts over ~%1 days to stay safe.").arg(days);
    };
    // The shared opening of the forced-drip texts. The number of days is added from 2 upward; with
    // 1 or 0 the sentence goes straight to its ending, so "~1 days" is never expected.
    const QString risky = QStringLiteral("High-risk content — sending gradually");
    const QList<DetailCase> cases{
        {"auto-paused", "paused", "breaker_reports", false, 0,
         "Auto-paused to protect your number — review before resuming.", AppColors::rose, Icon::pausedCircle},
        {"breaker prefix only", "paused", "breaker_", false, 0,
         "Auto-paused to protect your number — review before resuming.", AppColors::rose, Icon::pausedCircle},
        {"manual", "paused", "manual", false, 0, "Paused by you.", AppColors::amber, Icon::pausedCircle},
        {"disconnected", "paused", "session_not_connected", false, 0,
         "Paused — WhatsApp disconnected. Resumes when reconnected.", AppColors::amber, Icon::pausedCircle},
        {"governor", "paused", "governor", false, 0, "Paused — daily send limit reached. Resumes tomorrow.",
         AppColors::amber, Icon::pausedCircle},
        {"cold cap", "paused", "cold_daily_cap", false, 0, "Paused — resumes when the daily cold-contact cap resets.",
         AppColors::amber, Icon::pausedCircle},
        {"no reason", "paused", "", false, 0, "Paused.", AppColors::amber, Icon::pausedCircle},
        {"unknown reason", "paused", "Manual", false, 0, "Paused.", AppColors::amber, Icon::pausedCircle},
        // The pause text wins over spreading; a paused campaign is never described as spreading.
        {"paused and spread", "paused", "manual", true, 5, "Paused by you.", AppColors::amber, Icon::pausedCircle},
        {"risky over days", "running", "", true, 5, risky + " over ~5 days to protect your number.", AppColors::muted,
         Icon::clock},
        {"risky two days", "queued", "", true, 2, risky + " over ~2 days to protect your number.", AppColors::muted,
         Icon::clock},
        {"risky one day", "running", "", true, 1, risky + " to protect your number.", AppColors::muted, Icon::clock},
        {"risky no days", "running", "", true, 0, risky + " to protect your number.", AppColors::muted, Icon::clock},
        {"spread", "running", "", false, 3, spread(3), AppColors::muted, Icon::clock},
        {"spread two", "", "", false, 2, spread(2), AppColors::muted, Icon::clock},
        {"one day is no spread", "running", "", false, 1, std::nullopt, AppColors::muted, std::nullopt},
        {"finished", "completed", "", true, 5, std::nullopt, AppColors::muted, std::nullopt},
        {"cancelled", "cancelled", "manual", false, 5, std::nullopt, AppColors::muted, std::nullopt},
        {"failed", "failed", "breaker_x", true, 5, std::nullopt, AppColors::muted, std::nullopt},
    };
    for (const DetailCase& t : cases) {
        Campaign c;
        c.status = QString::fromUtf8(t.status);
        c.pauseReason = QString::fromUtf8(t.pauseReason);
        c.contentForcedDrip = t.forcedDrip;
        c.dripProjectedDays = t.days;
        // An optional is compared with an optional, so a missing text and an empty one would not
        // be equal.
        EXPECT_EQ(c.statusDetail(), t.text) << t.name;
        EXPECT_EQ(c.detailColor(), t.tone) << t.name;
        EXPECT_EQ(c.detailIcon(), t.icon) << t.name;
    }
}

// The share is sent, failed, skipped and excluded over the total. In the second row that is 4 + 1
// + 2 + 3 = 10 of 10, or 1.0; the 5 cold contacts appear in the line but add nothing. Counts of
// zero are left out of the line, and a total of zero or less gives a share of 0.0 instead of a
// division.
TEST(CampaignRecord, CountsLineAndProcessedShare)
{
    struct Case {
        int total, sent, failed, skipped, excluded, cold;
        const char* line;
        double fraction;
    };
    const QList<Case> cases{
        {10, 0, 0, 0, 0, 0, "0 of 10 sent", 0.0},
        // Skipped recipients count in the bar, not in the line; the order is cold, excluded, failed.
        {10, 4, 1, 2, 3, 5, "4 of 10 sent · 5 cold · 3 excluded · 1 failed", 1.0},
        {8, 2, 2, 0, 0, 0, "2 of 8 sent · 2 failed", 0.5},
        {0, 3, 0, 0, 0, 0, "3 of 0 sent", 0.0},
        {-4, 3, 0, 0, 0, 0, "3 of -4 sent", 0.0},
        {4, 6, 0, 0, 0, 0, "6 of 4 sent", 1.5},  // the bar clamps it
    };
    for (const Case& t : cases) {
        Campaign c;
        c.recipientsTotal = t.total;
        c.sentCount = t.sent;
        c.failedCount = t.failed;
        c.skippedCount = t.skipped;
        c.excludedCount = t.excluded;
        c.coldCount = t.cold;
        // The line holds a middle dot outside ASCII, so the expected text is decoded as UTF-8
        // before comparing.
        EXPECT_EQ(c.progressLine(), QString::fromUtf8(t.line));
        EXPECT_DOUBLE_EQ(c.processedFraction(), t.fraction) << t.line;
    }
    Campaign huge;
    huge.recipientsTotal = INT_MAX;
    // Four counts of INT_MAX add up to about 8.6 billion, far beyond an int, so the sum has to be
    // made in a wider type. Divided by a total of INT_MAX it gives 4.0.
    huge.sentCount = huge.failedCount = huge.skippedCount = huge.excludedCount = INT_MAX;
    EXPECT_DOUBLE_EQ(huge.processedFraction(), 4.0);  // no integer overflow
}
