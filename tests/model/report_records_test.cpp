// The report and contact records read strictly (fallback keys, defaults for absent and null, a wrong
// kind failing the read), the report's date, time and recipient formats, and the loose totals.
#include "model/contacts_model.h"
#include "model/report_model.h"
#include "model/strict_read.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// Drives the strict readers for report rows, report pages and contacts with small JSON literals,
// then the formatters and StrictRead::totalOf() with plain values. The strict readers return an
// optional: an absent or null field gets its default, while a field of the wrong kind empties the
// whole result. object() turns each literal into a QJsonObject. Text that isn't valid JSON becomes
// an empty object there, so a typing slip in a literal would be read as {}.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(ReportRecords, RowFieldsTakeTheirFirstPresentKey)
{
    // Uses only the second-choice keys for three fields: messageContent fills message, createdAt
    // fills timestamp and errorDetails fills errorMessage.
    const auto row = ReportRow::fromJson(object(R"({"recipient":"+971501","messageContent":"from content",
        "status":"SENT","createdAt":"2025-03-04T10:00:00Z","messageType":"TEXT","errorDetails":"late",
        "messageId":"m1","instanceId":"i1","tokenId":"t1"})"));
    // Has to be an ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->recipient, "+971501");
    EXPECT_EQ(row->message, "from content");
    EXPECT_EQ(row->timestamp, "2025-03-04T10:00:00Z");
    EXPECT_EQ(row->errorMessage, "late");
    EXPECT_EQ(row->tokenId, "t1");

    // The preferred key wins; a null one gives way to the next; no key at all is the empty text.
    const auto both = ReportRow::fromJson(object(R"({"message":"m","messageContent":"c",
        "deliveryTimestamp":null,"createdAt":"2025-01-01T00:00:00Z"})"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->message, "m");
    EXPECT_EQ(both->timestamp, "2025-01-01T00:00:00Z");
    EXPECT_EQ(both->recipient, "");
    const auto nulls = ReportRow::fromJson(object(R"({"message":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->message, "");
}

TEST(ReportRecords, AWrongKindFailsTheRowAndThePage)
{
    // The last case shows that a fallback key is checked as strictly as the first: the null
    // message hands over to messageContent, whose number then fails the row.
    for (const char* json : {R"({"recipient":971501})", R"({"message":["a"]})", R"({"status":true})",
                             R"({"message":null,"messageContent":5})"}) {
        QString why;
        EXPECT_FALSE(ReportRow::fromJson(object(json), &why)) << json;
        // A refusal must also fill the reason, which the caller asks for through the optional
        // second argument.
        EXPECT_FALSE(why.isEmpty());
    }
    // The total may be absent or null, giving 0, and 7.0 passes because its value is whole, while
    // 2.5 doesn't. In the last case one bad row after a good one refuses the page, so a caller
    // never gets a partly read list.
    const struct {
        const char* json;
        bool ok;
        qint64 total;
    } pages[] = {
        {R"({"total":60,"page":1,"pageSize":25,"result":25,"message":"ok","data":[]})", true, 60},
        {R"({})", true, 0},
        {R"({"total":null,"data":null})", true, 0},
        {R"({"total":7.0})", true, 7},
        {R"({"total":"57"})", false, 0},  // the list wants a number; only the export parses text
        {R"({"total":2.5})", false, 0},
        {R"({"page":"1"})", false, 0},
        {R"({"message":3})", false, 0},
        {R"({"data":{}})", false, 0},
        {R"({"data":[1]})", false, 0},
        {R"({"data":[{"recipient":"a"},{"status":1}]})", false, 0},
    };
    for (const auto& c : pages) {
        const auto page = ReportRecords::ReportModel::fromJson(object(c.json));
        EXPECT_EQ(bool(page), c.ok) << c.json;
        // The total is compared only for pages that were read, and the 0 in the refused cases just
        // fills the column.
        if (page) EXPECT_EQ(page->total, c.total) << c.json;
    }
}

TEST(ReportRecords, DatesAndTimesReadInTheZoneTheyCarry)
{
    // Covers both ends of the twelve-hour clock: 00:05 is 12:05 AM and 12:00 is 12:00 PM. The card
    // joins the date and time lines with a dot, except for text that is no timestamp, which all
    // three functions return unchanged and only once.
    const struct {
        const char* timestamp;
        const char* date;
        const char* time;
        const char* card;
    } cases[] = {
        {"2025-03-04T00:05:00Z", "Mar 4, 2025", "12:05 AM", "Mar 4, 2025 · 12:05 AM"},
        {"2025-03-04T12:00:00.250Z", "Mar 4, 2025", "12:00 PM", "Mar 4, 2025 · 12:00 PM"},
        {"2025-03-04T11:59:00Z", "Mar 4, 2025", "11:59 AM", "Mar 4, 2025 · 11:59 AM"},
        {"2025-12-31T23:30:00+04:00", "Dec 31, 2025", "11:30 PM", "Dec 31, 2025 · 11:30 PM"},  // not moved to UTC
        {"2025-07-09T13:07:00-05:00", "Jul 9, 2025", "1:07 PM", "Jul 9, 2025 · 1:07 PM"},
        {"yesterday", "yesterday", "yesterday", "yesterday"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportRecords::dateLine(c.timestamp), QString::fromUtf8(c.date)) << c.timestamp;
        EXPECT_EQ(ReportRecords::timeLine(c.timestamp), QString::fromUtf8(c.time)) << c.timestamp;
        EXPECT_EQ(ReportRecords::formatTimestamp(c.timestamp), QString::fromUtf8(c.card)) << c.timestamp;
    }
}

TEST(ReportRecords, LongRecipientsAreShortenedAtCodePoints)
{
    EXPECT_EQ(ReportRecords::formatRecipient("1234567890"), "1234567890");
    // Ten characters are shown whole. From eleven on, the first five and the last three stay, so
    // "12345678901" becomes "12345", "..." and "901".
    EXPECT_EQ(ReportRecords::formatRecipient("12345678901"), "12345...901");
    EXPECT_EQ(ReportRecords::formatRecipient(""), "");
    // Emoji are one character each: never cut in half.
    const QString emoji = QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀");
    // Each emoji takes two UTF-16 units in a QString. A cut after five units would fall inside the
    // third one, so both the counting and the cutting have to go by code points.
    EXPECT_EQ(ReportRecords::formatRecipient(emoji), QStringLiteral("😀😀😀😀😀...😀😀😀"));
}

TEST(ContactRecords, NameUsernameAndShortNameMustBeTextWhenPresent)
{
    // Name and username come out empty when absent or null, but a wrong kind in any of the three
    // fields refuses the contact, even beside a good name.
    const struct {
        const char* json;
        bool ok;
        const char* name;
        const char* username;
    } cases[] = {
        {R"({"name":"Layla","username":"+971501","shortName":"L"})", true, "Layla", "+971501"},
        {R"({"name":"Omar"})", true, "Omar", ""},
        {R"({"name":null,"username":null,"shortName":null})", true, "", ""},
        {R"({"name":"A","username":971501})", false, "", ""},
        {R"({"name":1})", false, "", ""},
        {R"({"name":"A","shortName":{}})", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto row = ContactRow::fromJson(object(c.json));
        // A result that differs from ok ends the test here, before a row is dereferenced or
        // skipped.
        ASSERT_EQ(bool(row), c.ok) << c.json;
        if (!row) continue;
        EXPECT_EQ(row->name, c.name);
        EXPECT_EQ(row->username, c.username);
    }
}

TEST(StrictRead, TotalsReadWholeNumbersAndDecimalTexts)
{
    const QJsonObject map = object(R"({"n":57,"real":57.0,"text":"57","padded":" 57 ","neg":"-3","half":2.5,
        "word":"many","flag":true,"big":"9223372036854775807","over":"9223372036854775808","null":null})");
    // The 9 passed below is the fallback. No case spells it, so a 9 shows that the value was
    // refused and not read as 0. "big" is the largest qint64 and is accepted, and "over", one
    // higher, takes the fallback instead of wrapping round. 2.5 is refused here, not truncated.
    const struct {
        const char* key;
        qint64 total;
    } cases[] = {{"n", 57},     {"real", 57}, {"text", 57},  {"padded", 57},
                 {"neg", -3},   {"half", 9},  {"word", 9},   {"flag", 9},
                 {"big", 9223372036854775807LL}, {"over", 9}, {"null", 9}, {"absent", 9}};
    for (const auto& c : cases) EXPECT_EQ(StrictRead::totalOf(map.value(QLatin1String(c.key)), 9), c.total) << c.key;
}

} // namespace
