// The schedule records: the strict page reader, the page count, the texts of a row; and the
// wizard's records, recipient cleaning and recurrence text.
#include "model/schedule_model.h"
#include "model/schedule_wizard.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Checks the schedule page reader, the texts a schedule row shows, and the wizard's helpers that
// read groups and contacts and build recipients and the recurrence text. JSON literals pass
// through object(), page() or row() into the records, whose text methods are then compared with
// literal results. The strict reader accepts a page whole or refuses it with a description. The
// wizard's day numbers are also sent back through a row, which ties the two numberings together.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// Joins the pieces as text without checking them, so a case can pass rows of the wrong kind, or
// replace the extra keys to drop or mistype one of them. The data key comes from here, so a case
// that needs another data value writes its JSON itself.
QByteArray page(const QByteArray& rows, const QByteArray& extra = R"("total":1,"page":1,"pageSize":10,"result":1,"message":"ok")")
{
    return "{" + extra + ",\"data\":[" + rows + "]}";
}

// A row that can't be read is reported but doesn't end the test: the caller goes on with an empty
// row, and its own comparisons may then fail as well.
ScheduleDataModel row(const QByteArray& json)
{
    auto r = ScheduleDataModel::fromJson(object(json));
    EXPECT_TRUE(r.has_value()) << json.constData();
    return r.value_or(ScheduleDataModel{});
}

} // namespace

TEST(SchedulePageReader, AcceptsAFullPageAndRowsWithEveryKeyAbsentOrNull)
{
    QString error;
    const auto p = ScheduleMessageModel::fromJson(
        object(page(R"({"_id":"s1","message":"Hi","messageTo":["971"],"timezone":"Asia/Dubai","createdAt":"2025-03-05T09:07:00Z",
                        "recurrence":{"type":"weekly","time":"09:30","days":[1,"3"],"date":null}},
                       {},{"recurrence":null,"messageTo":null,"_id":null})")),
        &error);
    ASSERT_TRUE(p) << error.toStdString();
    // One full row, one empty object and one with null fields: the last two are rows of the page
    // like the first, with their fields unset.
    ASSERT_EQ(p->data.size(), 3);
    EXPECT_EQ(p->data[0].id, "s1");
    // Days may arrive as numbers or as texts and are kept as texts, so [1,"3"] becomes "1" and
    // "3".
    EXPECT_EQ(p->data[0].recurrence->days, QStringList({"1", "3"}));
    EXPECT_FALSE(p->data[0].recurrence->date);
    EXPECT_FALSE(p->data[1].recurrence);
    EXPECT_FALSE(p->data[2].messageTo);
}

TEST(SchedulePageReader, RefusesTheWholePageWithADescription)
{
    // For the cases that replace or leave out data, which page() would otherwise add.
    const QByteArray full = R"("total":1,"page":1,"pageSize":10,"result":1,"message":"ok")";
    // A null message counts as missing at the page level, though the same key may be null inside a
    // row. The description names just the key, so a fault in a row's "message" and one in the
    // page's differ only in their ending.
    const struct {
        QByteArray json;
        const char* description;
    } cases[] = {
        {page("{}", R"("total":1,"page":1,"result":1,"message":"ok")"), R"(The reply's "pageSize" is missing.)"},
        {page("{}", R"("total":1,"page":1,"pageSize":10,"result":1,"message":null)"), R"(The reply's "message" is missing.)"},
        {page("{}", R"("total":2.5,"page":1,"pageSize":10,"result":1,"message":"ok")"), R"(The reply's "total" is not a whole number.)"},
        {page("{}", R"("total":"3","page":1,"pageSize":10,"result":1,"message":"ok")"), R"(The reply's "total" is not a whole number.)"},
        {"{" + full + R"(,"data":{}})", R"(The reply's "data" is not a list.)"},
        {"{" + full + "}", R"(The reply's "data" is missing.)"},
        {page("7"), R"(The reply's "data" holds a row that is not an object.)"},
        {page(R"({"message":5})"), R"(The reply's "message" is not a text.)"},
        {page(R"({"_id":12})"), R"(The reply's "_id" is not a text.)"},
        {page(R"({"messageTo":"971"})"), R"(The reply's "messageTo" is not a list.)"},
        {page(R"({"messageTo":["971",5]})"), R"(The reply's "messageTo" holds an entry that is not a text.)"},
        {page(R"({"recurrence":"weekly"})"), R"(The reply's "recurrence" is not an object.)"},
        {page(R"({"recurrence":{"days":"1"}})"), R"(The reply's "days" is not a list.)"},
        {page(R"({"recurrence":{"time":930}})"), R"(The reply's "time" is not a text.)"},
    };
    for (const auto& c : cases) {
        // A fresh text for each case, so that a description left by the one before can't satisfy
        // the comparison.
        QString error;
        EXPECT_FALSE(ScheduleMessageModel::fromJson(object(c.json), &error)) << c.json.constData();
        EXPECT_EQ(error, QString::fromUtf8(c.description)) << c.json.constData();
    }
}

TEST(SchedulePageReader, PageCountRoundsUpByTen)
{
    // 11 rows need a second page and 25 a third, while 0 and the negative total give no page at
    // all.
    for (auto [total, pages] : {std::pair{0, 0}, {1, 1}, {10, 1}, {11, 2}, {25, 3}, {-4, 0}}) {
        ScheduleMessageModel p;
        p.total = total;
        EXPECT_EQ(p.pageCount(), pages) << total;
    }
}

TEST(ScheduleRowTexts, RecurrenceAndScheduleText)
{
    // The first column of results capitalises only the first letter of the type, hence
    // "Specific_days", and calls a recurrence without a type "One-time". For the second, a weekly
    // row puts its day names before the time, a monthly one the day of its date ("2025-03-01"
    // gives "1st") and the others the date itself. Outside weekly rows a missing part takes the
    // dot with it, while a weekly row without days keeps it, as " • 09:30". With no recurrence
    // both texts are empty.
    const struct {
        QByteArray json;
        const char* recurrence;
        const char* time;
    } cases[] = {
        {R"({"recurrence":{"type":"weekly","days":["1","3"],"time":"09:30"}})", "Weekly", "Monday, Wednesday • 09:30"},
        {R"({"recurrence":{"type":"weekly","days":[7,9],"time":"09:30"}})", "Weekly", "Sunday,  • 09:30"},
        {R"({"recurrence":{"type":"weekly","time":"09:30"}})", "Weekly", " • 09:30"},
        {R"({"recurrence":{"type":"monthly","time":"08:00","date":"2025-03-01"}})", "Monthly", "1st • 08:00"},
        {R"({"recurrence":{"type":"daily","date":"2025-03-01","time":"10:15"}})", "Daily", "2025-03-01 • 10:15"},
        {R"({"recurrence":{"type":"specific_days","date":"2025-03-01","time":"10:15","days":["2"]}})", "Specific_days",
         "2025-03-01 • 10:15"},
        {R"({"recurrence":{"date":"2025-03-01","time":"10:15"}})", "One-time", "2025-03-01 • 10:15"},
        {R"({"recurrence":{"type":"","time":"10:15"}})", "One-time", "10:15"},
        {R"({"recurrence":{"type":"daily","date":"2025-03-01"}})", "Daily", "2025-03-01"},
        {R"({})", "", ""},
    };
    for (const auto& c : cases) {
        const ScheduleDataModel r = row(c.json);
        EXPECT_EQ(r.formattedRecurrence(), QString::fromUtf8(c.recurrence)) << c.json.constData();
        EXPECT_EQ(r.formattedTime(), QString::fromUtf8(c.time)) << c.json.constData();
    }
}

// A weekly row names its days as the wizard numbers them (Monday 1 … Sunday 7), in the stored
// order; anything else is an unknown day and reads as the empty text.
TEST(ScheduleRowTexts, WeeklyDayNames)
{
    // The match is on the exact text, so " 1", "01" and "1.0" are not Monday. An unknown day still
    // takes its place in the list: five of them leave four separators with nothing between.
    const struct {
        QByteArray days;
        const char* names;
    } cases[] = {
        {R"(["1","2","3","4","5","6","7"])", "Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday"},
        {R"(["2","4","6","7"])", "Tuesday, Thursday, Saturday, Sunday"},
        {R"(["7","1"])", "Sunday, Monday"},
        {R"([7])", "Sunday"},
        {R"(["0","2"])", ", Tuesday"},
        {R"(["8"," 1","01","1.0","Monday"])", ", , , , "},
        {R"([])", ""},
    };
    for (const auto& c : cases) {
        // The days are pasted in as raw JSON, which lets a case mix texts, numbers and unknown
        // entries.
        const ScheduleDataModel r = row(R"({"recurrence":{"type":"weekly","time":"09:30","days":)" + c.days + "}}");
        EXPECT_EQ(r.formattedTime(), QString::fromUtf8(c.names) + QString::fromUtf8(" • 09:30")) << c.days.constData();
    }
    // What the wizard sends for each of its day chips reads back as that chip's day.
    for (const QString& day : ScheduleWizard::weekDays()) {
        // The number is sent as a text here, the form in which a row keeps its days. Renumbering
        // either the wizard's days or the row's names alone would break this round trip.
        const QByteArray days = "[\"" + QByteArray::number(ScheduleWizard::dayNumber(day)) + "\"]";
        EXPECT_EQ(row(R"({"recurrence":{"type":"weekly","time":"09:30","days":)" + days + "}}").formattedTime(),
                  day + QString::fromUtf8(" • 09:30"));
    }
}

TEST(ScheduleRowTexts, RecipientsInfoAndCount)
{
    // An absent list and an empty one read differently: "0 recipients" against "0 members". A
    // single recipient is shown by its number, several as "Clients", and the count changes its
    // noun after five, from "5 members" to "6 contacts".
    const struct {
        QByteArray to;
        const char* info;
        const char* count;
    } cases[] = {
        {"", "No recipients", "0 recipients"},
        {R"("messageTo":[])", "No recipients", "0 members"},
        {R"("messageTo":["971501"])", "971501", "1 recipient"},
        {R"("messageTo":["1","2","3"])", "Clients", "3 members"},
        {R"("messageTo":["1","2","3","4","5"])", "Clients", "5 members"},
        {R"("messageTo":["1","2","3","4","5","6"])", "Clients", "6 contacts"},
    };
    for (const auto& c : cases) {
        // The entry is placed between bare braces, so the empty text stands for a row without
        // messageTo.
        const ScheduleDataModel r = row("{" + c.to + "}");
        EXPECT_EQ(r.recipientsInfo(), QString::fromUtf8(c.info)) << c.to.constData();
        EXPECT_EQ(r.recipientsCount(), QString::fromUtf8(c.count)) << c.to.constData();
    }
}

TEST(ScheduleRowTexts, MessageCutAndCreationDate)
{
    // A row that was never given a message has an unset optional, which shows as "No message".
    ScheduleDataModel r;
    EXPECT_EQ(r.tableMessage(), "No message");
    r.message = QString(40, QLatin1Char('a'));
    // Forty characters still fit; the forty-first brings the cut and the three dots.
    EXPECT_EQ(r.tableMessage(), *r.message);
    r.message = QString(41, QLatin1Char('a'));
    EXPECT_EQ(r.tableMessage(), QString(40, QLatin1Char('a')) + "...");
    // An emoji counts as one character and is never split.
    r.message = QString(39, QLatin1Char('a')) + QString::fromUtf8("😴😴");
    // 39 letters and 2 emoji are 41 characters, so the cut keeps 40 of them: the letters and the
    // first emoji, whole.
    EXPECT_EQ(r.tableMessage(), QString(39, QLatin1Char('a')) + QString::fromUtf8("😴") + "...");

    // No date at all shows "N/A", but an empty text is a date that can't be read and shows
    // "Invalid date".
    const struct {
        std::optional<QString> at;
        const char* shown;
    } dates[] = {
        {std::nullopt, "N/A"},
        {QStringLiteral("2025-03-05T09:07:00.000Z"), "Mar 5, 2025 • 9:07 AM"},
        {QStringLiteral("2025-12-25T21:30:00+04:00"), "Dec 25, 2025 • 9:30 PM"},  // not converted
        {QStringLiteral("yesterday"), "Invalid date"},
        {QStringLiteral(""), "Invalid date"},
    };
    for (const auto& d : dates)
        EXPECT_EQ(ScheduleDataModel::formattedDate(d.at), QString::fromUtf8(d.shown)) << d.at.value_or("(none)").toStdString();
}

// --- the wizard's records ---

TEST(ScheduleWizardRecords, GroupsAreReadSortedOrRefusedWithAReason)
{
    QString error;
    const auto groups = ScheduleWizard::groupsFrom(
        QJsonDocument::fromJson(R"([{"name":"beta","id":"b@g.us"},{"name":"","id":{"_serialized":"X"}},
                                    {"id":42},{"name":"Alpha","id":{}}])")
            .array(),
        &error);
    ASSERT_TRUE(groups) << error.toStdString();
    QStringList shown;
    for (const auto& g : *groups) shown << g.name + "=" + g.id;
    EXPECT_EQ(shown, QStringList({"Alpha=", "Unknown Group=X", "Unknown Group=", "beta=b@g.us"}));

    for (const char* bad : {R"([3])", R"([{"name":7}])", R"([{"id":{"_serialized":1}}])"}) {
        // Cleared so that the reason found below must come from this case. A number as the name
        // refuses the list, although a number as the id was accepted above.
        error.clear();
        EXPECT_FALSE(ScheduleWizard::groupsFrom(QJsonDocument::fromJson(bad).array(), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(ScheduleWizardRecords, ContactsListedAndSortedByCharacterCodes)
{
    const auto contacts = ScheduleWizard::contactsFrom(QJsonDocument::fromJson(
        R"([{"name":"bob","username":"111"},{"name":"Zed","username":971},{"name":"  ","username":"5"},
            {"name":"NoNumber"},{"name":"Zero","username":"0"},{"name":"Al","username":""}])")
                                                           .array());
    ASSERT_TRUE(contacts);
    QStringList shown;
    for (const auto& c : *contacts) shown << c.name + "=" + c.username.value_or("-");
    // Three of the six are left out: the blank name, the one without a username and the one whose
    // username is "0". An empty username stays, and the number 971 is taken as text. Had an absent
    // username got through, it would show as "-", apart from the empty one of "Al".
    EXPECT_EQ(shown, QStringList({"Al=", "Zed=971", "bob=111"}));
    // An element that isn't an object refuses the whole list; it isn't skipped.
    EXPECT_FALSE(ScheduleWizard::contactsFrom(QJsonDocument::fromJson("[1]").array()));
}

TEST(ScheduleWizardRecords, RecipientBoxAndCleaning)
{
    using ScheduleWizard::Contact;
    // Two contacts share a number and one has an empty one, to set the two functions below apart.
    const QList<Contact> ticked{{"Bob", QStringLiteral("111")}, {"Al", QStringLiteral("+971 50 2")}, {"Empty", QString()},
                                {"Bob again", QStringLiteral("111")}};
    // The box shows one line for each contact that has a number, with the number as stored, so a
    // repeated number is listed under both names.
    EXPECT_EQ(ScheduleWizard::contactLines(ticked), "Bob (111)\nAl (+971 50 2)\nBob again (111)");
    // What is sent holds digits only and each number once: "+971 50 2" becomes "971502" and the
    // second 111 disappears.
    EXPECT_EQ(ScheduleWizard::contactRecipients(ticked), QStringList({"111", "971502"}));
    // Typed text is split at line ends and each line reduced to its digits. Blank lines drop out,
    // and " +971 501" and "  971501 \r" come down to the same number, kept once.
    EXPECT_EQ(ScheduleWizard::typedRecipients(" +971 501\n\n  971501 \r\n+44 7\n"), QStringList({"971501", "447"}));
}

TEST(ScheduleWizardRecords, RecurrenceTextSpacing)
{
    using ScheduleWizard::recurrenceText;
    // Compared as text, not as parsed JSON, so the spaces and the key order count too. A blank
    // stands inside each bracket, which leaves two between the brackets when there are no days.
    EXPECT_EQ(recurrenceText("weekly", "09:30", {1, 3}, "2025-03-01"),
              R"({ "type": "weekly", "time": "09:30", "days": [ 1, 3 ], "date": "2025-03-01" })");
    EXPECT_EQ(recurrenceText("daily", "21:07", {}, "2025-03-01"),
              R"({ "type": "daily", "time": "21:07", "days": [  ], "date": "2025-03-01" })");
    EXPECT_EQ(recurrenceText("monthly", "00:05", {1}, "2026-01-31"),
              R"({ "type": "monthly", "time": "00:05", "days": [ 1 ], "date": "2026-01-31" })");
    // Hours run to 24 and both parts have two digits, the form in which recurrenceText() is given
    // its time.
    EXPECT_EQ(ScheduleWizard::formatTimeOfDay(QTime(21, 7)), "21:07");
    EXPECT_EQ(ScheduleWizard::formatTimeOfDay(QTime(0, 5)), "00:05");
}
