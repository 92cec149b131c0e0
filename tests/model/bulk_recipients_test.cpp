// The bulk chooser's contact and group records on awkward rows, and the avatar tint.
#include "model/bulk_recipients.h"

#include "support/qt_printers.h"
#include "theme/app_colors.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using BulkRecipients::Contact;
using BulkRecipients::Group;

namespace {
// Turns a case row's JSON text into the object the readers take. Text that does not parse, or is
// not an object, comes back as an empty object, so a typo in a row behaves like a record with no
// keys; the failure messages print the JSON for that reason.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
} // namespace

// A contact is listed when it has both a username and a name that is more than spaces. The two are
// read apart: a blank name is kept as sent and its username still read. The usernames "0" and ""
// count as absent, while the number 971500 becomes the text "971500".
TEST(BulkRecipientRecords, ContactsWithoutANameOrNumberAreNotListed)
{
    struct Case {
        const char* json;
        QString name;
        std::optional<QString> username;
        bool listed;
    } cases[] = {
        {R"({"name":"Ann","username":"971500"})", "Ann", QString("971500"), true},
        {R"({"name":"Ann","username":971500})", "Ann", QString("971500"), true},
        {R"({"name":"Ann","username":"0"})", "Ann", std::nullopt, false},
        {R"({"name":"Ann","username":""})", "Ann", std::nullopt, false},
        {R"({"name":"Ann"})", "Ann", std::nullopt, false},
        {R"({"name":"   ","username":"1"})", "   ", QString("1"), false},
        {R"({"username":"1"})", "", QString("1"), false},
        {R"({"name":7,"username":"1"})", "7", QString("1"), true},
    };
    for (const Case& c : cases) {
        const Contact contact = Contact::fromJson(obj(c.json));
        EXPECT_EQ(contact.name, c.name) << c.json;
        EXPECT_EQ(contact.username, c.username) << c.json;
        EXPECT_EQ(contact.listed(), c.listed) << c.json;
    }
}

// Two kinds of fallback are told apart. A wrong kind for the name or for _serialized gives up the
// whole row, so {"name":5,"id":"a"} loses even its good id and reads "unknown". An absent or null
// name replaces the name alone.
TEST(BulkRecipientRecords, GroupsReadTheirIdAndFallBackToUnknown)
{
    struct Case {
        const char* json;
        QString name;
        QString id;
        bool readable;
        bool canTick;
    } cases[] = {
        {R"({"name":"Team","id":{"_serialized":"x1"}})", "Team", "x1", true, true},
        {R"({"name":"Team","id":"120@g.us"})", "Team", "120@g.us", true, true},
        {R"({"name":5,"id":"a"})", "Unknown Group", "unknown", false, false},
        {R"({"id":"a"})", "Unknown Group", "a", true, true},
        {R"({"name":null,"id":"a"})", "Unknown Group", "a", true, true},
        {R"({"name":"T","id":{"_serialized":7}})", "Unknown Group", "unknown", false, false},
        {R"({"name":"T","id":{}})", "T", "", true, false},
        {R"({"name":"T","id":{"_serialized":null}})", "T", "", true, false},
        {R"({"name":"T","id":12})", "T", "", true, false},
        {R"({"name":"T"})", "T", "", true, false},
    };
    for (const Case& c : cases) {
        const Group g = Group::fromJson(obj(c.json));
        EXPECT_EQ(g.name, c.name) << c.json;
        EXPECT_EQ(g.id, c.id) << c.json;
        EXPECT_EQ(g.readable, c.readable) << c.json;
        // A readable group can still be one that cannot be ticked: {"name":"T","id":12} keeps its
        // name but has an empty id.
        EXPECT_EQ(g.canTick(), c.canTick) << c.json;
    }
}

// The sum picks one of eight tints, so reordering the colours or changing their number breaks
// these expectations.
TEST(BulkRecipientRecords, AvatarColourFollowsTheSumOfCodeUnits)
{
    // "A" is 65: 65 % 8 = 1 (slate); "AB" is 131: 3 (amber); "" is 0 (gold).
    EXPECT_EQ(BulkRecipients::avatarColor("A"), AppColors::slate);
    EXPECT_EQ(BulkRecipients::avatarColor("AB"), AppColors::amber);
    EXPECT_EQ(BulkRecipients::avatarColor(""), AppColors::gold);
    EXPECT_EQ(BulkRecipients::avatarColor("G"), AppColors::goldDeep);  // 71 % 8 = 7
}
