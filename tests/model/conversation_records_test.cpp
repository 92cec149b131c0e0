// The conversation, draft, thread and broadcast-list readers on the awkward values the backend sends:
// numbers as text, integers as reals, missing keys, a bad draft in one row, Arabic text.
#include "model/contact_group.h"
#include "model/conversation.h"
#include "model/conversation_thread.h"
#include "model/json_read.h"
#include "support/fixtures.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Parses a literal into an object. Malformed text silently becomes an empty object, so a bad
// literal would look like missing keys.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// For rows that are expected to be readable. A refused row records a failure and then yields the
// defaults, so the calling test can carry on without touching an empty optional. Tests of refusal
// call the reader directly.
Conversation row(const char* json)
{
    const auto c = Conversation::fromJson(parse(json));
    EXPECT_TRUE(c.has_value()) << json;
    return c.value_or(Conversation{});
}

} // namespace

// The text form is what the other readers build on: scalars print plainly, objects and lists print
// as compact JSON, and both null and a missing key give the caller's default.
TEST(JsonReadTest, TextFormOfEachKind)
{
    const QJsonObject o = parse(R"({"s":"x","i":5,"r":2.5,"ir":2.0,"t":true,"f":false,"big":971501234567,
                                   "neg":-3,"o":{"a":1},"l":[1,"a"],"n":null})");
    const QList<QPair<const char*, QString>> cases{
        {"s", "x"},     {"i", "5"},       {"r", "2.5"},
        // The decoder keeps an integral real as an integer, so a phone sent as 971501234567.0 keeps
        // its digits rather than gaining a "0".
        {"ir", "2"},    {"t", "true"},    {"f", "false"},
        {"big", "971501234567"}, {"neg", "-3"}, {"o", R"({"a":1})"}, {"l", R"([1,"a"])"},
    };
    // Each row passes the default "D" as well, so a key that was wrongly treated as missing shows
    // up as "D" in the failure.
    for (const auto& [key, expected] : cases) EXPECT_EQ(JsonRead::text(o, QString::fromUtf8(key), "D"), expected) << key;
    EXPECT_EQ(JsonRead::text(o, u"n", "D"), "D");
    EXPECT_EQ(JsonRead::text(o, u"missing", "D"), "D");
    EXPECT_FALSE(JsonRead::optionalText(o, u"n"));
    // Spaces around the digits are allowed, anything else beside them is not.
    EXPECT_EQ(JsonRead::parseInteger(" 7 "), 7);
    EXPECT_EQ(JsonRead::parseInteger("-12"), -12);
    // A lone sign, a decimal point and trailing letters are refused, and so is 99999999999, which
    // does not fit an int (at most 2147483647).
    for (const char* bad : {"", "+", "7.0", "7a", "seven", "99999999999"}) EXPECT_FALSE(JsonRead::parseInteger(bad)) << bad;
}

// Comparing with a default-built record proves that the reader and the type agree on the defaults;
// the lines after it fix what those defaults are.
TEST(ConversationRecordTest, EmptyObjectGivesTheDefaults)
{
    const Conversation c = row("{}");
    EXPECT_EQ(c, Conversation{});
    EXPECT_EQ(c.customerPhone, "");
    EXPECT_EQ(c.lastMessage, "");
    EXPECT_EQ(c.lastMessageDirection, "inbound");
    EXPECT_EQ(c.mode, "suggest");
    EXPECT_EQ(c.status, "open");
    EXPECT_EQ(c.unreadCount, 0);
    EXPECT_EQ(c.lastAiAction, "none");
    EXPECT_EQ(c.channel, "whatsapp");
    // Joined with "or", so one optional that is set by mistake fails the check.
    EXPECT_FALSE(c.customerName || c.lastMessageAt || c.pendingSuggestion || c.conversationId || c.participantId ||
                 c.participantHandle || c.displayNameRaw || c.avatarRef || c.channelAccountId || c.threadId);
    EXPECT_EQ(c.displayName(), "");
    EXPECT_EQ(c.secondaryLine(), "");
    EXPECT_FALSE(c.isInstagram());
}

// Null and wrong kinds fall back field by field, and the row itself still reads.
TEST(ConversationRecordTest, NullsAndOddKindsFallBack)
{
    const Conversation c = row(R"({"customerPhone":null,"mode":null,"unreadCount":"4","channel":"Instagram",
                                   "lastMessageAt":"","participantHandle":"","threadId":17,"pendingSuggestion":"x"})");
    EXPECT_EQ(c.customerPhone, "");
    EXPECT_EQ(c.mode, "suggest");
    EXPECT_EQ(c.unreadCount, 0);  // a text of digits is not a number
    EXPECT_FALSE(c.isInstagram()); // case matters
    EXPECT_EQ(c.lastMessageAt, QString(""));  // optional, not non-empty
    // Unlike the time above, an empty handle is treated as absent, so that the names built from it
    // can move on to the next choice.
    EXPECT_FALSE(c.participantHandle);
    EXPECT_EQ(c.threadId, QString("17"));
    EXPECT_FALSE(c.pendingSuggestion);  // not an object: no draft, no failure
    EXPECT_EQ(row(R"({"unreadCount":2.9})").unreadCount, 2);
    EXPECT_EQ(row(R"({"unreadCount":-2.9})").unreadCount, -2);
    // A number beyond the range of int is held at the limit; a plain cast of 1e30 would be
    // undefined behaviour.
    EXPECT_EQ(row(R"({"unreadCount":1e30})").unreadCount, std::numeric_limits<int>::max());
}

// A WhatsApp row shows the customer name, or else the phone, and ignores the "displayName" key. An
// Instagram row tries its display name, then the handle with "@", then the participant id. The
// customer name stands in only when the display name is absent: a blank one still hides "Sara" and
// the row falls to "@sara". The shown name is trimmed, but a phone is kept with its spaces.
TEST(ConversationRecordTest, DisplayNameAndSecondaryLine)
{
    struct Case {
        const char* json;
        QString name;
        QString second;
    };
    const QList<Case> cases{
        {R"({"customerPhone":"+97150","customerName":""})", "+97150", "+97150"},
        {R"({"customerPhone":" 97150 ","customerName":"  "})", " 97150 ", " 97150 "},
        {R"({"customerPhone":"97150","customerName":" Omar ","displayName":"Ignored"})", "Omar", "97150"},
        {R"({"channel":"instagram","displayName":"   ","customerName":"Sara","participantHandle":"sara"})", "@sara", "@sara"},
        {R"({"channel":"instagram","customerName":" Sara ","participantHandle":"sara"})", "Sara", "@sara"},
        {R"({"channel":"instagram","displayName":" Dee ","participantId":"p"})", "Dee", "p"},
        {R"({"channel":"instagram","participantId":" 1789 "})", "1789", " 1789 "},
        {R"({"channel":"instagram","participantHandle":"  "})", "", ""},
        // Names are kept as shown: one line, control characters left out.
        {R"({"customerPhone":"97150","customerName":"Om\u0007ar\u0000 \u001b\b\nHaddad"})", "Omar Haddad", "97150"},
        {R"({"customerPhone":"97150","customerName":"\u0007\b"})", "97150", "97150"},
        {R"({"channel":"instagram","displayName":"Dee\r\nLane","participantHandle":"d\u0007ee"})", "Dee Lane", "@dee"},
    };
    // The last rows of the table test cleaning: control characters vanish, and a line break, with
    // any space beside it, becomes one space. A name made of control characters alone counts as
    // blank, so the phone is shown.
    for (const Case& c : cases) {
        const Conversation r = row(c.json);
        EXPECT_EQ(r.displayName(), c.name) << c.json;
        EXPECT_EQ(r.secondaryLine(), c.second) << c.json;
    }
}

// The patch uses optional fields, so "not given" and "set to zero or empty" stay apart: the unread
// count goes from 3 to 0 here because 0 was given.
TEST(ConversationRecordTest, CopyWithReplacesOnlyWhatIsGiven)
{
    const Conversation base = row(R"({"customerPhone":"1","customerName":"A","lastMessage":"old","mode":"auto",
                                      "unreadCount":3,"channel":"instagram","conversationId":"c",
                                      "pendingSuggestion":{"text":"draft"}})");
    // An empty patch must give back an equal record, draft included.
    const Conversation same = base.copyWith({});
    EXPECT_EQ(same, base);

    const Conversation moved = base.copyWith({.lastMessage = "new", .lastMessageAt = "t", .lastMessageDirection = "outbound",
                                              .unreadCount = 0, .lastAiAction = "sent"});
    EXPECT_EQ(moved.lastMessage, "new");
    EXPECT_EQ(moved.lastMessageAt, QString("t"));
    EXPECT_EQ(moved.lastMessageDirection, "outbound");
    EXPECT_EQ(moved.unreadCount, 0);
    EXPECT_EQ(moved.lastAiAction, "sent");
    // From here on the fields were not in the patch, and they must come through unchanged.
    EXPECT_EQ(moved.mode, "auto");
    EXPECT_EQ(moved.pendingSuggestion->text, "draft");
    EXPECT_EQ(moved.customerName, base.customerName);
    EXPECT_EQ(moved.conversationId, base.conversationId);
    EXPECT_EQ(moved.channel, "instagram");

    // Clearing wins when a new draft is given in the same patch. The flag is needed because an
    // absent draft in the patch means "keep the old one".
    const Conversation cleared = base.copyWith({.pendingSuggestion = PendingSuggestion{.text = "newer"},
                                                .clearPendingSuggestion = true});
    EXPECT_FALSE(cleared.pendingSuggestion);
    EXPECT_EQ(base.copyWith({.pendingSuggestion = PendingSuggestion{.text = "newer"}}).pendingSuggestion->text, "newer");
    // Copies share the draft held out of line; changing a copy's never reaches the original.
    ASSERT_TRUE(base.pendingSuggestion);
    // Several copies with other drafts were made above; the original must still hold its own.
    EXPECT_EQ(base.pendingSuggestion->text, "draft");
    EXPECT_NE(cleared, base);
    // Two records that differ in nothing but the draft's text are unequal, so equality looks into
    // the draft and not just at whether there is one.
    EXPECT_NE(base.copyWith({.pendingSuggestion = PendingSuggestion{.text = "newer"}}), base);
}

// Known words such as modes and channels repeat on each row, so the reader hands out one stored
// copy of each. The test checks both equality by value and that sharing.
TEST(ConversationRecordTest, RowsReadApartCompareByValueAndShareTheKnownWords)
{
    const char* json = R"({"customerPhone":"1","mode":"auto","lastMessageDirection":"outbound","status":"closed",
                           "lastAiAction":"auto_sent","channel":"instagram","conversationId":"c",
                           "pendingSuggestion":{"text":"draft"}})";
    const Conversation a = row(json), b = row(json);
    EXPECT_EQ(a, b);  // drafts and ids held apart, equal by value
    EXPECT_NE(a, row(R"({"customerPhone":"1"})"));
    using Pair = std::pair<QString, QString>;
    // The pairs hold copies of the strings, but copying a QString shares its buffer, so the
    // addresses still tell whether both rows use the same stored word.
    for (const auto& [x, y] : {Pair{a.mode, b.mode}, Pair{a.lastMessageDirection, b.lastMessageDirection},
                               Pair{a.status, b.status}, Pair{a.lastAiAction, b.lastAiAction}, Pair{a.channel, b.channel}}) {
        EXPECT_EQ(x, y);
        // This compares addresses, not characters. Two strings with equal text but separate
        // buffers pass the line above and fail here.
        EXPECT_EQ(x.constData(), y.constData()) << qPrintable(x) << " is one shared copy";
    }
    EXPECT_EQ(a.mode, "auto");
    // A literal has a buffer of its own, so equal addresses show that copyWith also swaps a known
    // word for the shared copy.
    EXPECT_EQ(a.copyWith({.mode = QStringLiteral("suggest")}).mode.constData(), row("{}").mode.constData());
    // A word the console does not know is kept as sent.
    EXPECT_EQ(row(R"({"mode":"later"})").mode, "later");
}

// A bad row costs only itself: the reader skips it, counts it and keeps the rest in order. The
// positions used below are those among the kept rows, not those in the fixture.
TEST(ConversationRecordTest, PageFixtureDropsOnlyTheBadRows)
{
    const QJsonObject page = testutil::fixtureObject("conversations_page.json");
    // A fixture that could not be loaded would be an empty object; stopping here keeps that apart
    // from a reader fault.
    ASSERT_FALSE(page.isEmpty());
    // Starts at a value that no count can have, so a reader that does not write it is noticed.
    int dropped = -1;
    const auto rows = JsonRead::readRows<Conversation>(page.value(u"data"), &dropped);
    ASSERT_TRUE(rows.has_value());
    // The number in place of a row, the draft whose items are no list, the safety whose reasons are no list.
    EXPECT_EQ(dropped, 3);
    // Stops the test when the size is wrong, since the lines below index up to row 4.
    ASSERT_EQ(rows->size(), 5);

    const Conversation& arabic = rows->at(0);
    EXPECT_EQ(arabic.customerPhone, "+971 50-123 4567");
    EXPECT_EQ(arabic.displayName(), QString::fromUtf8("أحمد"));
    EXPECT_EQ(arabic.lastMessage, QString::fromUtf8("مرحبا، هل الطلب جاهز؟"));
    EXPECT_EQ(arabic.mode, "auto");
    EXPECT_FALSE(arabic.pendingSuggestion);

    const Conversation& numeric = rows->at(1);
    EXPECT_EQ(numeric.customerPhone, "971501112222");
    EXPECT_EQ(numeric.displayName(), "971501112222");
    EXPECT_EQ(numeric.unreadCount, 2);
    EXPECT_EQ(numeric.lastMessageDirection, "outbound");

    const Conversation& drafted = rows->at(2);
    EXPECT_EQ(drafted.displayName(), "Layla");
    EXPECT_EQ(drafted.unreadCount, 0);
    // The draft is dereferenced next, so its absence has to end the test here.
    ASSERT_TRUE(drafted.pendingSuggestion);
    const PendingSuggestion& d = *drafted.pendingSuggestion;
    EXPECT_EQ(d.text, QString::fromUtf8("نعم، الطلب جاهز"));
    EXPECT_EQ(d.language, "ar");
    EXPECT_EQ(d.grounded, true);
    EXPECT_TRUE(d.strongMatch);
    EXPECT_DOUBLE_EQ(*d.topScore, 0.82);
    EXPECT_EQ(d.aiRequestId, "991");
    EXPECT_EQ(d.knowledgeItemsUsed, (QList<KnowledgeRef>{{"", "Delivery times", 0.8}, {"", "7", std::nullopt}}));
    // Asks for the effective safety and not the stored one, as that is the verdict drawn from
    // either the safety object or the draft's own flags.
    EXPECT_EQ(d.effectiveSafety(), (SuggestionSafety{"weak", {"unverified_number", "3"}}));

    const Conversation& ig = rows->at(3);
    EXPECT_TRUE(ig.isInstagram());
    EXPECT_EQ(ig.displayName(), "@sara.k");
    EXPECT_EQ(ig.avatarRef, QString("ref/1"));
    EXPECT_FALSE(ig.pendingSuggestion);
    EXPECT_EQ(rows->at(4).displayName(), "1789");

    // The total and the switches sit beside the rows in the same reply and are read on their own,
    // so dropped rows do not change the total.
    EXPECT_EQ(JsonRead::truncatedInteger(page.value(u"total")), 57);
    EXPECT_EQ(InstanceAiState::fromJson(page.value(u"ai").toObject()), (InstanceAiState{false, true, false}));
}

// Null reads as a list with no rows, while text or an object gives no list at all. A caller can
// thus tell "nothing there" from a reply of the wrong shape.
TEST(ConversationRecordTest, RowListKinds)
{
    EXPECT_EQ(JsonRead::readRows<Conversation>(QJsonValue())->size(), 0);
    EXPECT_EQ(JsonRead::readRows<Conversation>(QJsonValue(QJsonValue::Null))->size(), 0);
    EXPECT_FALSE(JsonRead::readRows<Conversation>(QJsonValue("rows")));
    EXPECT_FALSE(JsonRead::readRows<Conversation>(QJsonObject{{"a", 1}}));
}

// A draft is refused only for a list field holding something that is neither a list nor null.
// Wrong kinds elsewhere leave the field unset.
TEST(SuggestionRecordTest, ReadingAndFailures)
{
    const auto empty = PendingSuggestion::fromJson({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, PendingSuggestion{});
    EXPECT_EQ(empty->language, "en");

    // Each bad draft is tried twice, alone and inside a row, because the refusal has to travel
    // upward. A pending suggestion that is not an object at all behaves differently: it is ignored
    // and the row is kept.
    for (const char* bad : {R"({"knowledgeItemsUsed":"a"})", R"({"knowledgeItemsUsed":{}})", R"({"safety":{"reasons":5}})"}) {
        EXPECT_FALSE(PendingSuggestion::fromJson(parse(bad))) << bad;
        // and a row that carries such a draft fails with it
        EXPECT_FALSE(Conversation::fromJson(QJsonObject{{"pendingSuggestion", parse(bad)}})) << bad;
    }
    const auto nullLists = PendingSuggestion::fromJson(parse(R"({"knowledgeItemsUsed":null,"safety":{"reasons":null}})"));
    ASSERT_TRUE(nullLists);
    // A safety object without a verdict reads as "strong", and null reasons are an empty list.
    EXPECT_EQ(nullLists->safety, (SuggestionSafety{"strong", {}}));
    const auto oddSafety = PendingSuggestion::fromJson(parse(R"({"safety":"weak","grounded":"yes","topScore":"0.9"})"));
    ASSERT_TRUE(oddSafety);
    // Text in place of the safety object, the flag or the score leaves each of them unset: "0.9"
    // is not parsed into a number.
    EXPECT_FALSE(oddSafety->safety);
    EXPECT_FALSE(oddSafety->grounded);
    EXPECT_FALSE(oddSafety->topScore);

    // Each object of the used items carries the item's id; other elements are skipped.
    const auto used = PendingSuggestion::fromJson(
        parse(R"({"knowledgeItemsUsed":[{"id":"kn_1","title":"Prices","score":0.8},{"title":"Hours"},7]})"));
    ASSERT_TRUE(used);
    // The 7 is skipped. A missing id becomes empty text, while a missing score stays absent, so it
    // cannot be mistaken for a score of 0.
    EXPECT_EQ(used->knowledgeItemsUsed,
              (QList<KnowledgeRef>{{"kn_1", "Prices", 0.8}, {"", "Hours", std::nullopt}}));

    // A whole "aiSuggestionReady" payload reads as a draft; the routing keys are ignored.
    const auto event = PendingSuggestion::fromJson(
        parse(R"({"channel":"whatsapp","customerPhone":"1","mode":"auto","text":"hello","aiRequestId":"r1"})"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->text, "hello");
    EXPECT_EQ(event->aiRequestId, "r1");
}

// A safety object in the draft is used as it stands; otherwise the verdict comes from the two
// flags, and one reason is enough for "weak". The handoff row shows the first rule: its false
// strongMatch adds no reason. In the row with text flags, "true" does not count as a strong match,
// but "false" leaves grounded unset, so only the low score is reported.
TEST(SuggestionRecordTest, EffectiveSafety)
{
    struct Case {
        const char* json;
        SuggestionSafety expected;
    };
    const QList<Case> cases{
        {R"({"strongMatch":true,"grounded":true})", {"strong", {}}},
        {R"({"strongMatch":true})", {"strong", {}}},
        {R"({"strongMatch":false,"grounded":false})", {"weak", {"low_retrieval_score", "ungrounded"}}},
        {R"({"strongMatch":"true","grounded":"false"})", {"weak", {"low_retrieval_score"}}},
        {R"({"strongMatch":true,"grounded":false})", {"weak", {"ungrounded"}}},
        {R"({"strongMatch":false,"safety":{"verdict":"handoff","reasons":["handoff_rule:refund"]}})",
         {"handoff", {"handoff_rule:refund"}}},
        {R"({"safety":{}})", {"strong", {}}},
    };
    // The result is dereferenced without a check, so a row added here must hold a draft that can
    // be read.
    for (const Case& c : cases) EXPECT_EQ(PendingSuggestion::fromJson(parse(c.json))->effectiveSafety(), c.expected) << c.json;
}

// The switches lean in opposite directions. The main one is on unless it is exactly the JSON
// false, so "false" and 0 leave it on. Automatic reply is off unless it is exactly the JSON true,
// so an odd value cannot turn it on.
TEST(InstanceAiStateTest, Switches)
{
    EXPECT_EQ(InstanceAiState::fromJson({}), kDefaultInstanceAiState);
    EXPECT_EQ(kDefaultInstanceAiState, (InstanceAiState{true, false, false}));
    EXPECT_TRUE(InstanceAiState::fromJson(parse(R"({"enabled":"false"})")).enabled);
    EXPECT_TRUE(InstanceAiState::fromJson(parse(R"({"enabled":0})")).enabled);
    EXPECT_FALSE(InstanceAiState::fromJson(parse(R"({"enabled":false})")).enabled);
    EXPECT_FALSE(InstanceAiState::fromJson(parse(R"({"autoReplyEnabled":"true"})")).autoReplyEnabled);
    EXPECT_EQ(InstanceAiState::fromJson(parse(R"({"autoReplyEnabled":true,"autoReplyAvailable":true})")),
              (InstanceAiState{true, true, true}));
}

// A reply holds the messages, the conversation and the switches. Messages that are not objects are
// skipped, the last two parts are optional, and a list or draft of the wrong shape refuses the
// whole reply.
TEST(ThreadRecordTest, ThreadReply)
{
    const auto t = ConversationThread::fromJson(parse(R"({"_ok":true,"data":[
        {"direction":"outbound","text":"تم","messageType":"TEXT","hasMedia":"true","status":"READ","at":"2024-05-01T10:00:00Z"},
        "noise",
        {}],
        "conversation":{"mode":"human","pendingSuggestion":{"text":"d"}},
        "ai":{"enabled":false}})"));
    ASSERT_TRUE(t);
    // Three elements were sent; "noise" is dropped, and the empty object counts as a message with
    // default values.
    ASSERT_EQ(t->messages.size(), 2);
    // The text "true" for hasMedia reads as false, since the flag needs the JSON true.
    EXPECT_EQ(t->messages[0], (ThreadMessage{"outbound", QString::fromUtf8("تم"), "TEXT", false, "READ",
                                             QString("2024-05-01T10:00:00Z"), false}));
    EXPECT_FALSE(t->messages[0].isInbound());
    EXPECT_EQ(t->messages[1], ThreadMessage{});
    // A message without a direction counts as inbound.
    EXPECT_TRUE(t->messages[1].isInbound());
    EXPECT_EQ(t->messages[1].messageType, "unknown");
    EXPECT_EQ(t->conversation->mode, "human");
    // The nested conversation has the same defaults as a row of the list, so keys left out here do
    // not end up empty.
    EXPECT_EQ(t->conversation->lastAiAction, "none");
    EXPECT_EQ(t->conversation->pendingSuggestion->text, "d");
    EXPECT_EQ(t->ai, (InstanceAiState{false, false, false}));

    // Wrong kinds for the conversation and the switches make those parts absent, and a missing
    // message list is an empty one. None of this refuses the reply.
    const auto bare = ConversationThread::fromJson(parse(R"({"conversation":"x","ai":[]})"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->messages.isEmpty());
    EXPECT_FALSE(bare->conversation);
    EXPECT_FALSE(bare->ai);

    // An object in place of the message list is refused, although a missing list is accepted.
    EXPECT_FALSE(ConversationThread::fromJson(parse(R"({"data":{"0":{}}})")));
    // The draft's bad list fails the draft, then the conversation, then the reply, even though the
    // message list is fine.
    EXPECT_FALSE(ConversationThread::fromJson(parse(R"({"data":[],"conversation":{"pendingSuggestion":{"knowledgeItemsUsed":1}}})")));
}

// The id comes from "groupId", or from "_id" when that is null. A list with members decides the
// count by its length, so the first row gives 2 and not the 9 that was sent.
TEST(ContactGroupTest, Reading)
{
    struct Case {
        const char* json;
        ContactGroup expected;
    };
    const QList<Case> cases{
        {R"({"groupId":12,"_id":"x","name":"VIP","description":"d","members":["971",5],"memberCount":9})",
         {"12", "VIP", "d", 2, {"971", "5"}}},
        {R"({"groupId":null,"_id":"abc","memberCount":"7"})", {"abc", "", "", 7, {}}},
        {R"({"memberCount":7})", {"", "", "", 7, {}}},
        {R"({"memberCount":2.5})", {"", "", "", 0, {}}},
        {R"({"memberCount":"seven","members":"not a list"})", {"", "", "", 0, {}}},
        {R"({"memberCount":true})", {"", "", "", 0, {}}},
        {R"({"members":[]})", {"", "", "", 0, {}}},
        {"{}", {"", "", "", 0, {}}},
    };
    // The stated count is stricter than the other counters in one way and looser in another: 2.5
    // gives 0 instead of being cut to 2, yet the text "7" is accepted as 7, where a conversation's
    // unread count ignores such text.
    for (const Case& c : cases) EXPECT_EQ(ContactGroup::fromJson(parse(c.json)), c.expected) << c.json;
    // The decoder cannot tell 7.0 from 7, so a whole count sent as a real counts.
    EXPECT_EQ(ContactGroup::fromJson(parse(R"({"memberCount":7.0})")).memberCount, 7);
}
