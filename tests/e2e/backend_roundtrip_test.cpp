// The console's client operations against the local demo backend, one row per operation: what the
// console sends is accepted, and what comes back carries every key the console reads, of the kind it
// reads it as, and reads into the console's records without loss.
#include "api/api_service.h"
#include "api/socket_service.h"
#include "model/contact_group.h"
#include "model/conversation.h"
#include "model/conversation_thread.h"
#include "platform/http_client.h"
#include "platform/socketio_client.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/socket_events.h"
#include "support/socketio_peer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using testutil::await;

namespace {

// The two OrNull kinds accept an explicit null. They do not accept a missing key, which reads as
// undefined and not as null.
enum class Kind { Text, Number, Bool, List, Object, TextOrNull, ObjectOrNull };

// Tests the JSON type as it stands, without conversion: the text "3" is not a Number, and an
// undefined value is of no kind at all.
bool isKind(const QJsonValue& v, Kind k)
{
    switch (k) {
    case Kind::Text: return v.isString();
    case Kind::Number: return v.isDouble();
    case Kind::Bool: return v.isBool();
    case Kind::List: return v.isArray();
    case Kind::Object: return v.isObject();
    case Kind::TextOrNull: return v.isString() || v.isNull();
    case Kind::ObjectOrNull: return v.isObject() || v.isNull();
    }
    // Reached only by a value outside the enum, since each case above returns.
    return false;
}

using Shape = std::vector<std::pair<const char*, Kind>>;

// Every key is present (null counts as present only where the shape allows it) and of its kind.
void expectShape(const QJsonValue& value, const Shape& shape, const std::string& where)
{
    // The assertion ends this helper only. The caller goes on with its other checks, so one reply
    // can report several failures.
    ASSERT_TRUE(value.isObject()) << where << ": not an object";
    const QJsonObject o = value.toObject();
    // Checks one level. A nested object or a list's rows need a call of their own with their own
    // shape, as the callers do for "ai" or for the first row of "data".
    for (const auto& [key, kind] : shape) {
        // Each key is an expectation of its own, so a reply with three wrong keys names all three.
        // The reply is cut to 400 bytes to keep the message readable.
        EXPECT_TRUE(o.contains(QLatin1String(key)) && isKind(o.value(QLatin1String(key)), kind))
            << where << ": key " << key << " missing or of another kind in "
            << QJsonDocument(o).toJson(QJsonDocument::Compact).left(400).toStdString();
    }
}

// The first element of a list key, for checking a row's shape.
QJsonValue firstOf(const ReplyMap& r, const char* key)
{
    const QJsonArray list = r.value(QLatin1String(key)).toArray();
    // A missing or empty list gives a null value, which expectShape then reports as "not an
    // object". A check on the first row therefore also demands that there is one.
    return list.isEmpty() ? QJsonValue() : list.first();
}

// One shape serves the rows of both channels: what a conversation may lack, such as a participant
// or a thread id, can be null but must still be sent. The phone must be text in either case.
const Shape kConversationRow{
    {"customerPhone", Kind::Text}, {"customerName", Kind::TextOrNull}, {"lastMessage", Kind::Text},
    {"lastMessageAt", Kind::TextOrNull}, {"lastMessageDirection", Kind::Text}, {"mode", Kind::Text},
    {"status", Kind::Text}, {"unreadCount", Kind::Number}, {"lastAiAction", Kind::Text},
    {"pendingSuggestion", Kind::ObjectOrNull}, {"channel", Kind::Text}, {"conversationId", Kind::TextOrNull},
    {"participantId", Kind::TextOrNull}, {"participantHandle", Kind::TextOrNull}, {"displayName", Kind::TextOrNull},
    {"avatarRef", Kind::TextOrNull}, {"channelAccountId", Kind::TextOrNull}, {"threadId", Kind::TextOrNull}};
// Stricter than the record it is read into: PendingSuggestion can do without a score or a safety
// verdict, while here the backend has to send both.
const Shape kDraft{{"text", Kind::Text}, {"language", Kind::Text}, {"grounded", Kind::Bool},
                   {"knowledgeItemsUsed", Kind::List}, {"topScore", Kind::Number}, {"strongMatch", Kind::Bool},
                   {"safety", Kind::Object}, {"aiRequestId", Kind::Text}};
const Shape kAi{{"enabled", Kind::Bool}, {"autoReplyEnabled", Kind::Bool}, {"autoReplyAvailable", Kind::Bool}};
// The time must be present on the wire, although ThreadMessage keeps it as an optional.
const Shape kThreadMessage{{"direction", Kind::Text}, {"text", Kind::Text}, {"messageType", Kind::Text},
                           {"hasMedia", Kind::Bool}, {"status", Kind::Text}, {"at", Kind::Text}};
// "structured" is only required to be an object, because its keys depend on the item's type: a
// product has a name, a price and images, a question has a question and an answer.
const Shape kKnowledgeItem{{"_id", Kind::Text}, {"type", Kind::Text}, {"title", Kind::Text}, {"content", Kind::Text},
                           {"language", Kind::Text}, {"category", Kind::Text}, {"tags", Kind::List},
                           {"priority", Kind::Number}, {"status", Kind::Text}, {"structured", Kind::Object},
                           {"imageUrls", Kind::List}};
// The envelope of the schedule and report lists, which are called directly and not through an
// operation of their own.
const Shape kPage{{"total", Kind::Number}, {"page", Kind::Number}, {"pageSize", Kind::Number},
                  {"result", Kind::Number}, {"message", Kind::Text}, {"data", Kind::List}};

// The records written back in their JSON keys, to compare with what the backend sent: a read that
// loses or alters a value shows as a difference.
QJsonValue opt(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
// An empty optional becomes JSON null, never 0 or false, so a score that was lost in reading
// differs from a score of 0 that was sent.
QJsonValue opt(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue opt(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// The back() overloads use the wire's key names, since expectKept looks up each key of the result
// in the backend's JSON.
QJsonObject back(const InstanceAiState& a)
{
    return {{"enabled", a.enabled}, {"autoReplyEnabled", a.autoReplyEnabled}, {"autoReplyAvailable", a.autoReplyAvailable}};
}

// No draft is written as null, the same as the wire's "pendingSuggestion" for a conversation
// without one.
QJsonValue back(const std::optional<PendingSuggestion>& d)
{
    if (!d) return QJsonValue();
    QJsonArray refs;
    // Only the title and the score of a reference are kept in the record, so only these are
    // written back and compared.
    for (const KnowledgeRef& k : d->knowledgeItemsUsed) refs.append(QJsonObject{{"title", k.title}, {"score", opt(k.score)}});
    // A draft without a verdict gives null here, which then differs from a verdict object that the
    // backend did send.
    const QJsonValue safety = d->safety ? QJsonValue(QJsonObject{{"verdict", d->safety->verdict},
                                                                 {"reasons", QJsonArray::fromStringList(d->safety->reasons)}})
                                        : QJsonValue();
    return QJsonObject{{"text", d->text}, {"language", d->language}, {"grounded", opt(d->grounded)},
                       {"knowledgeItemsUsed", refs}, {"topScore", opt(d->topScore)}, {"strongMatch", d->strongMatch},
                       {"safety", safety}, {"aiRequestId", d->aiRequestId}};
}

// The fields that go through toOptional() are turned into plain optionals first, so that the opt()
// overloads can write the empty ones as null. The other fields are written as they are.
QJsonObject back(const Conversation& c)
{
    return {{"customerPhone", c.customerPhone}, {"customerName", opt(c.customerName)}, {"lastMessage", c.lastMessage},
            {"lastMessageAt", opt(c.lastMessageAt)}, {"lastMessageDirection", c.lastMessageDirection}, {"mode", c.mode},
            {"status", c.status}, {"unreadCount", c.unreadCount}, {"lastAiAction", c.lastAiAction},
            {"pendingSuggestion", back(c.pendingSuggestion.toOptional())}, {"channel", c.channel}, {"conversationId", opt(c.conversationId.toOptional())},
            {"participantId", opt(c.participantId.toOptional())}, {"participantHandle", opt(c.participantHandle.toOptional())},
            {"displayName", opt(c.displayNameRaw.toOptional())}, {"avatarRef", opt(c.avatarRef.toOptional())},
            {"channelAccountId", opt(c.channelAccountId.toOptional())}, {"threadId", opt(c.threadId.toOptional())}};
}

QJsonObject back(const ConversationThread& t)
{
    // The messages are written under "data", the key they have in the reply, so that the whole
    // reply can serve as the wire side of the comparison.
    QJsonArray messages;
    for (const ThreadMessage& m : t.messages)
        messages.append(QJsonObject{{"direction", m.direction}, {"text", m.text}, {"messageType", m.messageType},
                                    {"hasMedia", m.hasMedia}, {"status", m.status}, {"at", opt(m.at)}});
    QJsonObject o{{"data", messages}};
    // The conversation and the switches are written only when the record has them. A part left out
    // here is not compared, so expectThreadKept asserts beforehand that both were read.
    if (t.conversation)
        o.insert("conversation", QJsonObject{{"mode", t.conversation->mode}, {"lastAiAction", t.conversation->lastAiAction},
                                             {"pendingSuggestion", back(t.conversation->pendingSuggestion)}});
    if (t.ai) o.insert("ai", back(*t.ai));
    return o;
}

// Every key of the written-back record holds what the wire value holds (wire keys the record does
// not keep, such as a knowledge reference's id, are not compared).
void expectKept(const QJsonValue& record, const QJsonValue& wire, const std::string& where)
{
    // The record leads the comparison and the wire value follows. The path grows with each step,
    // so a difference in the switches of a thread is reported as, say,
    // "getConversationThread.ai.enabled".
    if (record.isObject()) {
        ASSERT_TRUE(wire.isObject()) << where;
        const QJsonObject r = record.toObject();
        for (auto it = r.begin(); it != r.end(); ++it) expectKept(it.value(), wire.toObject().value(it.key()), where + "." + it.key().toStdString());
    } else if (record.isArray()) {
        ASSERT_TRUE(wire.isArray()) << where;
        // The sizes must agree before elements are compared by index; a dropped message is
        // reported as a size and not as a row of shifted differences.
        ASSERT_EQ(record.toArray().size(), wire.toArray().size()) << where;
        for (qsizetype i = 0; i < record.toArray().size(); ++i)
            expectKept(record.toArray().at(i), wire.toArray().at(i), where + "[" + std::to_string(i) + "]");
    } else {
        // A key missing on the wire counts as null. An empty optional therefore matches a missing
        // key, while an empty string in the record does not: a reader that turns "missing" into ""
        // shows up here.
        EXPECT_EQ(record, wire.isUndefined() ? QJsonValue() : wire) << where;
    }
}

void expectConversationKept(const QJsonValue& row, const std::string& where)
{
    const auto c = Conversation::fromJson(row.toObject());
    // A row the reader rejects gives an empty optional, and the assertion stops before it is
    // dereferenced.
    ASSERT_TRUE(c) << where;
    expectKept(back(*c), row, where);
}

void expectThreadKept(const ReplyMap& reply, const std::string& where)
{
    const auto t = ConversationThread::fromJson(reply);
    // All three are needed: back() leaves out a missing conversation or missing switches, and the
    // comparison would then pass without having looked at them.
    ASSERT_TRUE(t && t->conversation && t->ai) << where;
    // With no messages on either side the "data" lists would agree without testing the reading of
    // a message.
    EXPECT_FALSE(t->messages.isEmpty()) << where;
    expectKept(back(*t), reply, where);
}

void expectDraftKept(const QJsonValue& draft, const std::string& where)
{
    const auto d = PendingSuggestion::fromJson(draft.toObject());
    // The safety verdict is asserted here because the record may lack it; the callers all expect
    // complete drafts.
    ASSERT_TRUE(d && d->safety) << where;
    EXPECT_FALSE(d->aiRequestId.isEmpty()) << where;
    expectKept(back(d), draft, where);
}

void expectListKept(const QJsonValue& wire, const std::string& where)
{
    // Broadcast lists are compared field by field, with no back() of their own. A description
    // missing on the wire reads as empty text on that side too, so an empty one in the record is
    // accepted for it.
    const ContactGroup g = ContactGroup::fromJson(wire.toObject());
    EXPECT_EQ(g.id, wire[u"_id"].toString()) << where;
    EXPECT_FALSE(g.id.isEmpty()) << where;
    EXPECT_EQ(g.name, wire[u"name"].toString()) << where;
    EXPECT_EQ(g.description, wire[u"description"].toString()) << where;
    EXPECT_EQ(g.memberCount, wire[u"memberCount"].toInt()) << where;
    // The members are compared only where the reply carries them as a list. A caller that needs
    // them there has to assert so itself, as the getContactGroup row does.
    if (wire[u"members"].isArray()) EXPECT_EQ(QJsonArray::fromStringList(g.members), wire[u"members"]) << where;
}

OrderedJson profileBody()
{
    // Seven entries, days 0 to 6, each open 09:00 to 21:00 except day 5. The row that saves this
    // profile looks at entry 5 of the answer to see that the one differing day was kept.
    OrderedJson hours = OrderedJson::array();
    for (int d = 0; d < 7; ++d)
        hours.append(OrderedJson::object().insert("day", d).insert("isOpen", d != 5).insert("open", "09:00").insert("close", "21:00"));
    return OrderedJson::object()
        .insert("businessName", "Glow Salon").insert("industry", "salon").insert("country", "UAE")
        .insert("city", "Dubai").insert("timezone", "Asia/Dubai").insert("languageDefault", "ar")
        .insert("toneOfVoice", "formal").insert("businessDescription", QString::fromUtf8("صالون نسائي"))
        .insert("address", "Al Wasl Road").insert("workingHours", hours).insert("phone", "+97143334444")
        .insert("website", "https://glow.example").insert("socialLinks", OrderedJson(QStringList{"https://x.example/glow"}))
        .insert("handoffPhone", "+971501234000").insert("handoffMessage", "A team member will reply shortly.");
}

// One backend process serves all tests of this suite, while the signed-in stores are new for each
// test. What a test changes on the backend stays: a deleted conversation is gone and an assistant
// switched off is off for the tests that run later, so each test works on ids and numbers that
// suit its own steps.
class BackendRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // With this flag the linking is left to the control port: the live-session test first sees
        // the code and then sends "ready" itself.
        backend = new DevBackend({QStringLiteral("--manual-link")});
        // The error is kept here and asserted in SetUp, so that each test fails with the reason
        // the backend did not start.
        startError = backend->start() ? QString() : backend->error();
    }
    static void TearDownTestSuite()
    {
        // Deleting ends the shared backend after the last test; the pointer is cleared so that
        // nothing can reach the deleted object.
        delete backend;
        backend = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        // Set again for every test, because the base address is process-wide and the other tests
        // in this program point it at backends of their own.
        backend->useAsApiBase();
        stores.signIn(backend->instanceId(), backend->token());
    }

    // A direct call that passes instanceId and tokenId in the query, where the caller places them.
    static QFuture<ReplyMap> direct(QByteArray method, QStringList path, std::function<QueryItems(const LoginRecord&)> query)
    {
        // The builder receives the login record when the request is made, so the query uses the
        // credentials stored then. Method, path and query are captured by value, because direct()
        // may have returned before the builder runs.
        return APIService::toReplyMap(APIService::sendWithLogin([=](const LoginRecord& login) -> std::optional<HttpRequest> {
            HttpRequest req;
            req.method = method;
            req.url = *APIService::apiUrl(path, query(login));
            return req;
        }));
    }

    // Places the credentials between the two lists: page before and status after gives page,
    // instanceId, tokenId, status. The callers rely on this to send the parameters in the order
    // they mean to test.
    static QueryItems creds(const LoginRecord& l, QueryItems before = {}, QueryItems after = {})
    {
        return before + QueryItems{{"instanceId", l.instanceId}, {"tokenId", l.tokenId}} + after;
    }

    static inline DevBackend* backend = nullptr;
    static inline QString startError;
    ScopedFakeStores stores;
};

// One operation and what it must answer. "send" is a function and not a ready future, so the
// request goes out when the row's turn comes and finds the state the rows before it left. An empty
// "check" leaves the status as the only test.
struct Row {
    const char* op;
    std::function<QFuture<ReplyMap>()> send;
    int status;
    std::function<void(const ReplyMap&, const std::string&)> check;
};

void runRows(const std::vector<Row>& rows)
{
    // Strictly one after the other: each reply is awaited before the next row is sent. This is
    // what lets a row build on an earlier one, such as a second deletion that must answer 404.
    for (const Row& row : rows) {
        const ReplyMap r = await(row.send(), 10000);
        EXPECT_EQ(Reply::status(r), row.status)
            << row.op << ": " << QJsonDocument(r).toJson(QJsonDocument::Compact).left(400).toStdString();
        // The check runs even after a wrong status, so a failing row also reports what was wrong
        // with its reply.
        if (row.check) row.check(r, row.op);
    }
}

// A small file under a temporary directory, for the operations that upload from a path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    // The file is closed, and its data written out, when f goes out of scope on return, before the
    // caller can use the path. The directory is the caller's and must outlive the upload.
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return f.fileName();
}

QByteArray pngBytes()
{
    // A real encoded picture and not just bytes with the right name, since the tests compare what
    // is served with what was uploaded.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    QByteArray png;
    // The buffer writes straight into png, so the array holds the encoded file once save()
    // returns.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// The rows share one state and their order matters: a conversation is deleted twice to see the
// 404, and auto mode is refused because auto-reply has not been switched on yet. The sends and the
// reads after the table then check what was kept.
TEST_F(BackendRoundTrip, ConversationAndSendOperations)
{
    QTemporaryDir dir;
    const QString layla = QStringLiteral("+971501234567");
    runRows({
        {"getConversations", [] { return APIService::getConversations("all", 1); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, {{"total", Kind::Number}, {"data", Kind::List}, {"ai", Kind::Object}}, op);
             // A full first page. The row after this one relies on the same 25 to work out how
             // many rows are left.
             EXPECT_EQ(r.value(u"data").toArray().size(), 25) << op;
             for (const QJsonValue& row : r.value(u"data").toArray()) {
                 // The shape is checked first and the reading second: the shape shows what the
                 // backend sent wrongly, the comparison what the console's reader lost.
                 expectShape(row, kConversationRow, op);
                 expectConversationKept(row, op);
             }
             expectShape(r.value(u"ai"), kAi, op);
             expectKept(back(InstanceAiState::fromJson(r.value(u"ai").toObject())), r.value(u"ai"), op);
         }},
        {"getConversations page 2", [] { return APIService::getConversations("all", 2); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // Page 2 holds the remainder, for example 5 rows of a total of 30. This holds only
             // while the demo has at most 50 conversations.
             EXPECT_EQ(r.value(u"data").toArray().size(), r.value(u"total").toInt() - 25) << op;
             for (const QJsonValue& row : r.value(u"data").toArray()) expectConversationKept(row, op);
         }},
        {"getConversations unread", [] { return APIService::getConversations("unread", 1); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // Without this an empty answer would pass, as the loop below would have nothing to
             // look at.
             EXPECT_FALSE(r.value(u"data").toArray().isEmpty()) << op;
             for (const QJsonValue& row : r.value(u"data").toArray()) EXPECT_GT(row[u"unreadCount"].toInt(), 0) << op;
         }},
        {"getAvatars", [] { return APIService::getAvatars({"971501234567", "971509876543"}); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // The keys are the bare numbers that were asked for. The first must have an address
             // on the local backend; for the second only the key is required.
             const QJsonObject a = r.value(u"avatars").toObject();
             EXPECT_TRUE(a.value(u"971501234567").toString().startsWith(u"http://127.0.0.1:")) << op;
             EXPECT_TRUE(a.contains(u"971509876543")) << op;
         }},
        {"getConversationThread", [=] { return APIService::getConversationThread(layla); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(firstOf(r, "data"), kThreadMessage, op);
             // This conversation has a draft waiting in the demo data, so the nested shape can
             // demand the object itself and not null.
             expectShape(r.value(u"conversation")[u"pendingSuggestion"], kDraft, op);
             expectThreadKept(r, op);
         }},
        {"igGetConversationThread", [] { return APIService::igGetConversationThread("igc_1001"); }, 200, expectThreadKept},
        {"markConversationRead", [] { return APIService::markConversationRead("+971561112233"); }, 200, {}},
        {"igMarkConversationRead", [] { return APIService::igMarkConversationRead("igc_1001"); }, 200, {}},
        {"deleteConversation", [] { return APIService::deleteConversation("+971509998877"); }, 200, {}},
        {"deleteConversation again: 404 counts as done", [] { return APIService::deleteConversation("+971509998877"); }, 404, {}},
        {"igDeleteConversation", [] { return APIService::igDeleteConversation("igc_1005"); }, 200, {}},
        {"setConversationMode", [] { return APIService::setConversationMode("+971504445566", "human"); }, 200, {}},
        {"setConversationMode auto while auto-reply is off", [] { return APIService::setConversationMode("+971504445566", "auto"); }, 409,
         [](const ReplyMap& r, const std::string& op) { EXPECT_FALSE(Reply::message(r, {}).isEmpty()) << op; }},
        {"setIgConversationMode", [] { return APIService::setIgConversationMode("igc_1002", "off"); }, 200, {}},
        {"resolveSuggestion dismissed", [] { return APIService::resolveSuggestion("+971527778899", "dismissed", "air_demo_8899"); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"cleared"), QJsonValue(true)) << op; }},
        {"igResolveSuggestion edited", [] { return APIService::igResolveSuggestion("igc_1003", "edited", "air_demo_igc_1003", QStringLiteral("Hi!")); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"cleared"), QJsonValue(true)) << op; }},
        {"regenerateSuggestion", [] { return APIService::regenerateSuggestion("+971586543210"); }, 200,
         [](const ReplyMap& r, const std::string& op) { expectDraftKept(r.value(u"suggestion"), op); }},
        {"regenerateSuggestion in a conversation handed to a person", [] { return APIService::regenerateSuggestion("+971543210987"); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"skipped").toString(), QStringLiteral("opted_out")) << op; }},
        {"igReply", [] { return APIService::igReply("igc_1002", "See you soon"); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_NE(r.value(u"success"), QJsonValue(false)) << op; }},
    });

    // The sends answer with a text.
    EXPECT_TRUE(await(APIService::sendMessage(layla, "Booked for 16:30")).toLower().contains(u"success"));
    // Several recipients separated by commas get another answer than a single one: the text speaks
    // of sending in the background, where the single send above reports success.
    EXPECT_TRUE(await(APIService::sendMessage("971501234567, 971552347810", "Hello")).contains(u"background"));
    // A group id in place of a phone number, with the group option set; here the whole answer text
    // is compared.
    EXPECT_EQ(await(APIService::sendMessage("120363041234567890", "Hi all", {.intervalTime = 5, .isGroupTab = true})),
              QStringLiteral("Message Sent"));
    // Two digits are too short for a number, and with no recipient left the answer says so.
    EXPECT_TRUE(await(APIService::sendMessage("12", "Hello")).contains(u"No valid"));
    // The caption is Arabic on purpose: it travels with an upload, and the thread below must give
    // it back unchanged.
    EXPECT_EQ(await(APIService::sendMessageAttachment(layla, QString::fromUtf8("قائمة الأسعار"),
                                                     writeFile(dir, "prices.pdf", "%PDF-1.4 demo"), 2)),
              QStringLiteral("Document sent successfully"));

    // What the console sent is kept: the thread shows the sent text and the attachment, the deleted
    // conversation is gone, and the resolved draft is cleared.
    const auto thread = ConversationThread::fromJson(await(APIService::getConversationThread(layla)));
    // The size is asserted first because the lines below count back from the end and would
    // otherwise index before the start.
    ASSERT_TRUE(thread && thread->messages.size() >= 3);
    // The last three messages are the three sends to this number in order: the single text, the
    // text that went to two recipients, and the attachment. The second was addressed without the
    // plus sign and still belongs to the same thread.
    EXPECT_EQ(thread->messages[thread->messages.size() - 3].text, QStringLiteral("Booked for 16:30"));
    EXPECT_EQ(thread->messages[thread->messages.size() - 2].text, QStringLiteral("Hello"));
    EXPECT_TRUE(thread->messages.last().hasMedia);
    EXPECT_EQ(thread->messages.last().text, QString::fromUtf8("قائمة الأسعار"));
    // The draft dismissed in the table is gone from the conversation, and the way it was resolved
    // is kept as the last AI action.
    const auto dismissed = ConversationThread::fromJson(await(APIService::getConversationThread("+971527778899")));
    ASSERT_TRUE(dismissed && dismissed->conversation);
    EXPECT_FALSE(dismissed->conversation->pendingSuggestion);
    EXPECT_EQ(dismissed->conversation->lastAiAction, QStringLiteral("dismissed"));
    // The thread of the deleted conversation answers 404 as well, not with an empty list.
    EXPECT_EQ(Reply::status(await(APIService::getConversationThread("+971509998877"))), 404);

    // The Instagram avatar address the console builds serves the picture.
    await(APIService::primeIgCredentials());
    // igAvatarUrl() returns a plain string and cannot wait for the stored login, so the
    // credentials have to be loaded beforehand; the assertion below stops the test if no address
    // could be built.
    const QString avatar = APIService::igAvatarUrl("igav_17841401234560001");
    ASSERT_FALSE(avatar.isEmpty());
    // The address alone must be enough: the request has no headers, as when an image is loaded
    // from a link. Bytes that are not a picture would give a null image.
    EXPECT_FALSE(QImage::fromData(await(HttpClient::send(HttpRequest{"GET", QUrl(avatar), {}, {}})).body).isNull());
    // The credentials kept for the address are not tied to this test, so they are dropped here.
    APIService::forgetIgCredentials();
}

// Follows one knowledge item through its life: created, given a photo, disabled, stripped of the
// photo and deleted. Its id and photo key are fetched before the table and captured by value in
// the rows. The profile rows between them switch auto-reply on and then the AI off.
TEST_F(BackendRoundTrip, AssistantKnowledgeAndProfileOperations)
{
    QTemporaryDir dir;
    const ReplyMap created = await(APIService::createKnowledgeItem(OrderedJson::object()
        .insert("type", "product").insert("structured", OrderedJson::object().insert("name", "Henna").insert("price", "from 150"))
        .insert("language", "both").insert("category", "Henna").insert("tags", OrderedJson(QStringList{"henna"})).insert("priority", 2)));
    // The rest of the test needs the new item's id, so it stops here if the item was not created.
    ASSERT_EQ(Reply::status(created), 201);
    expectShape(created.value(u"item"), kKnowledgeItem, "createKnowledgeItem");
    const QString id = created.value(u"item")[u"_id"].toString();

    const QByteArray png = pngBytes();
    // The extension is in capitals, as some devices name their files, and must be accepted like
    // the small one.
    const ReplyMap uploaded = await(APIService::uploadKnowledgeImage(id, writeFile(dir, "henna.PNG", png)));
    ASSERT_TRUE(Reply::ok(uploaded));
    // The first photo's storage key is what the deletion row needs later; the address next to it
    // is for showing the photo.
    const QString key = uploaded.value(u"item")[u"structured"][u"images"][0].toString();
    const QString imageUrl = uploaded.value(u"item")[u"imageUrls"][0].toString();
    // The photo's address serves the uploaded bytes, without credentials.
    EXPECT_EQ(await(HttpClient::send(HttpRequest{"GET", QUrl(imageUrl), {}, {}})).body, png);
    // A text file is refused by its kind with 415, and the item keeps only the photo it has.
    EXPECT_EQ(Reply::status(await(APIService::uploadKnowledgeImage(id, writeFile(dir, "notes.txt", "not a photo")))), 415);

    runRows({
        {"getCompanyProfile", [] { return APIService::getCompanyProfile(); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // Of all the profile's keys only the time of consent may be null, as nobody has
             // agreed yet in the demo's starting state.
             expectShape(r.value(u"profile"), {{"businessName", Kind::Text}, {"industry", Kind::Text}, {"country", Kind::Text},
                 {"city", Kind::Text}, {"timezone", Kind::Text}, {"languageDefault", Kind::Text}, {"toneOfVoice", Kind::Text},
                 {"businessDescription", Kind::Text}, {"address", Kind::Text}, {"workingHours", Kind::List}, {"phone", Kind::Text},
                 {"website", Kind::Text}, {"socialLinks", Kind::List}, {"handoffPhone", Kind::Text}, {"handoffMessage", Kind::Text},
                 {"autoReplyAcknowledgedAt", Kind::TextOrNull}}, op);
             expectShape(r.value(u"profile")[u"workingHours"][0], {{"day", Kind::Number}, {"isOpen", Kind::Bool}, {"open", Kind::Text}, {"close", Kind::Text}}, op);
             expectShape(r.value(u"ai"), kAi, op);
             expectShape(r.value(u"kb"), {{"activeCount", Kind::Number}}, op);
         }},
        {"saveCompanyProfile whole profile", [] { return APIService::saveCompanyProfile(profileBody()); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             EXPECT_EQ(r.value(u"profile")[u"toneOfVoice"].toString(), QStringLiteral("formal")) << op;
             // Entry 5 is the one closed day in profileBody(), so this shows that the hours were
             // stored by day and not filled with one value.
             EXPECT_EQ(r.value(u"profile")[u"workingHours"][5][u"isOpen"], QJsonValue(false)) << op;
         }},
        {"saveCompanyProfile auto-reply on without consent", [] { return APIService::saveCompanyProfile(OrderedJson::object().insert("autoReplyEnabled", true)); }, 409,
         [](const ReplyMap& r, const std::string& op) { EXPECT_FALSE(Reply::message(r, {}).isEmpty()) << op; }},
        {"saveCompanyProfile auto-reply on with consent", [] {
             // The same request without the acknowledgement was refused with 409 in the row
             // before. Sent together with it, the switch is accepted and the time of consent is
             // filled in.
             return APIService::saveCompanyProfile(OrderedJson::object().insert("autoReplyEnabled", true).insert("acknowledgeAutoReply", true)); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             EXPECT_EQ(r.value(u"ai")[u"autoReplyEnabled"], QJsonValue(true)) << op;
             EXPECT_TRUE(r.value(u"profile")[u"autoReplyAcknowledgedAt"].isString()) << op;
             // The answer to a save carries the knowledge count as the answer to a load does, so
             // one shape fits both.
             expectShape(r.value(u"kb"), {{"activeCount", Kind::Number}}, op);
         }},
        {"setConversationMode auto once auto-reply is on", [] { return APIService::setConversationMode("+971504445566", "auto"); }, 200, {}},
        {"saveCompanyProfile AI off", [] { return APIService::saveCompanyProfile(OrderedJson::object().insert("aiEnabled", false)); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"ai")[u"enabled"], QJsonValue(false)) << op; }},
        {"getKnowledgeSummary", [] { return APIService::getKnowledgeSummary(); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, {{"counts", Kind::Object}, {"total", Kind::Number}, {"cap", Kind::Number}}, op);
             // Each type must have its entry even if it has no items; a missing type would read as
             // a null value and fail the shape.
             for (const char* type : {"business_info", "product", "faq", "policy", "example_reply", "offer", "handoff_rule"})
                 expectShape(r.value(u"counts")[QLatin1String(type)], {{"active", Kind::Number}, {"disabled", Kind::Number}}, op + " " + type);
         }},
        {"listKnowledge faq", [] { return APIService::listKnowledge(1, "faq"); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, {{"items", Kind::List}, {"total", Kind::Number}}, op);
             for (const QJsonValue& item : r.value(u"items").toArray()) {
                 expectShape(item, kKnowledgeItem, op);
                 // The filter is checked on every row served, since one item of another type would
                 // otherwise pass by its shape alone.
                 EXPECT_EQ(item[u"type"].toString(), QStringLiteral("faq")) << op;
             }
         }},
        {"listKnowledge product: every photo key has its served address", [] { return APIService::listKnowledge(1, "product"); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // Counts the photos actually fetched, so that the test cannot pass when no product
             // has any.
             int photos = 0;
             for (const QJsonValue& item : r.value(u"items").toArray()) {
                 const QJsonArray keys = item[u"structured"][u"images"].toArray();
                 const QJsonArray urls = item[u"imageUrls"].toArray();
                 // Keys and addresses go in pairs: a product with two keys in "images" must list
                 // two addresses, and one with none must list none.
                 EXPECT_EQ(urls.size(), keys.size()) << op << " " << item[u"title"].toString().toStdString();
                 for (const QJsonValue& url : urls) {
                     const HttpResponse served = await(HttpClient::send(HttpRequest{"GET", QUrl(url.toString()), {}, {}}));
                     EXPECT_EQ(served.status, 200) << op;
                     // These are the first four bytes of the PNG signature. The hex escape ends at
                     // the P, which is not a hex digit, so the literal reads as the byte 0x89
                     // followed by PNG.
                     EXPECT_TRUE(served.body.startsWith("\x89PNG")) << op;
                     ++photos;
                 }
             }
             EXPECT_GE(photos, 2) << op << ": the seeded products show their photos";
         }},
        {"listKnowledge of every type", [] { return APIService::listKnowledge(1, ""); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_GE(r.value(u"items").toArray().size(), 7) << op; }},
        {"updateKnowledgeItem status", [=] { return APIService::updateKnowledgeItem(id, OrderedJson::object().insert("status", "disabled")); }, 200, {}},
        {"createKnowledgeItem of an unknown type", [] {
             // "recipe" is not one of the seven types the summary counts, and the backend answers
             // 400 instead of storing the item.
             return APIService::createKnowledgeItem(OrderedJson::object().insert("type", "recipe").insert("structured", OrderedJson::object())); }, 400, {}},
        {"deleteKnowledgeImage", [=] { return APIService::deleteKnowledgeImage(id, key); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_TRUE(r.value(u"item")[u"imageUrls"].toArray().isEmpty()) << op; }},
        {"deleteKnowledgeItem", [=] { return APIService::deleteKnowledgeItem(id); }, 200, {}},
        {"testAi", [] { return APIService::testAi(QString::fromUtf8("هل يوجد موقف سيارات؟")); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // The assistant was switched off by an earlier row, and the trial question is still
             // answered with a full result.
             expectShape(r, {{"noKnowledge", Kind::Bool}, {"reply", Kind::Text}, {"language", Kind::Text}, {"grounded", Kind::Bool},
                             {"retrieval", Kind::Object}, {"gate", Kind::Object}, {"latencyMs", Kind::Number}}, op);
             expectShape(r.value(u"retrieval"), {{"items", Kind::List}, {"topScore", Kind::Number}, {"strongMatch", Kind::Bool}}, op);
             expectShape(r.value(u"gate"), {{"verdict", Kind::Text}, {"reasons", Kind::List}}, op);
             // The question is in Arabic, and the language is recognised from the text, as the
             // request names none.
             EXPECT_EQ(r.value(u"language").toString(), QStringLiteral("ar")) << op;
         }},
        {"getWebhookUrl", [] { return APIService::getWebhookUrl(); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_TRUE(r.contains(u"webhookUrl")) << op; }},
        {"setWebhookUrl", [] { return APIService::setWebhookUrl(QStringLiteral("https://hooks.example/in")); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"webhookUrl").toString(), QStringLiteral("https://hooks.example/in")) << op; }},
        {"setWebhookUrl not http", [] { return APIService::setWebhookUrl(QStringLiteral("ftp://hooks.example")); }, 400, {}},
        {"setWebhookUrl cleared", [] { return APIService::setWebhookUrl(); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_TRUE(r.value(u"webhookUrl").isNull()) << op; }},
        {"igListAccounts", [] { return APIService::igListAccounts(); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // The shape is checked on the first account only. The test with accounts in every
             // state covers the ones that lack a status or a name.
             expectShape(firstOf(r, "accounts"), {{"id", Kind::Text}, {"igUsername", Kind::Text}, {"igUserId", Kind::Text}, {"tokenStatus", Kind::Text}}, op);
         }},
        {"igDisconnect", [] { return APIService::igDisconnect("iga_2"); }, 200, {}},
    });
}

// Order matters here too: the file sent to the VIP list becomes the newest campaign that the
// campaign row looks for, and the weekly reminder added after the first table is what the second
// table expects at the head of the schedules.
TEST_F(BackendRoundTrip, ListsCampaignsSchedulesAndReportOperations)
{
    QTemporaryDir dir;
    // The first bytes are those of a JPEG file and the rest is plain text; the name and these
    // bytes are all this test needs of a picture.
    const QString flyer = writeFile(dir, "flyer.jpg", "\xff\xd8\xff demo");
    runRows({
        {"listContactGroups", [] { return APIService::listContactGroups(1); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, {{"data", Kind::List}, {"total", Kind::Number}}, op);
             for (const QJsonValue& row : r.value(u"data").toArray()) expectListKept(row, op);
         }},
        {"getContactGroup", [] { return APIService::getContactGroup("bl_vip"); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // Asserted because expectListKept passes over members that are not a list, and this
             // row is about the members.
             ASSERT_TRUE(r.value(u"group")[u"members"].isArray()) << op;
             expectListKept(r.value(u"group"), op);
         }},
        // Pasted numbers are split at commas, blanks and new lines, and kept as contact usernames are.
        {"createContactGroup with pasted numbers", [] {
             return APIService::createContactGroup("Henna clients", "", QStringLiteral("+971501234567, 971552347810  971509876543\r\n971501234567;not-a-number")); }, 201,
         [](const ReplyMap& r, const std::string& op) {
             // Five entries were pasted. Three numbers are new, the fourth repeats the first
             // without its plus sign and counts as a duplicate, and "not-a-number" is invalid. The
             // semicolon must separate too, or the last two would be one invalid entry and no
             // duplicate.
             EXPECT_EQ(r.value(u"added").toInt(), 3) << op;
             EXPECT_EQ(r.value(u"duplicates").toInt(), 1) << op;
             EXPECT_EQ(r.value(u"invalid").toInt(), 1) << op;
             // Stored without the plus sign and in the order they were pasted.
             EXPECT_EQ(r.value(u"group")[u"members"], QJsonArray({"971501234567", "971552347810", "971509876543"})) << op;
         }},
        {"createContactGroup without numbers", [] { return APIService::createContactGroup("Empty", "d"); }, 201,
         [](const ReplyMap& r, const std::string& op) { EXPECT_FALSE(r.contains(u"added")) << op; }},
        {"createContactGroup without a name", [] { return APIService::createContactGroup(" ", ""); }, 400, {}},
        {"updateContactGroup", [] { return APIService::updateContactGroup("bl_bridal", "Brides 2025", ""); }, 200, {}},
        {"addGroupMembers", [] { return APIService::addGroupMembers("bl_bridal", "+971500000001\n+971500000001\nx"); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // The same number comes twice in one request: the first is added, the second then
             // counts as already present, and "x" is invalid.
             EXPECT_EQ(r.value(u"added").toInt(), 1) << op;
             EXPECT_EQ(r.value(u"alreadyPresent").toInt(), 1) << op;
             EXPECT_EQ(r.value(u"invalid").toInt(), 1) << op;
         }},
        {"removeGroupMembers", [] { return APIService::removeGroupMembers("bl_bridal", {"+971500000001"}); }, 200, {}},
        {"sendToContactGroup", [] { return APIService::sendToContactGroup("bl_vip", "VIP night on Friday"); }, 200, {}},
        {"sendMediaToContactGroup", [=] { return APIService::sendMediaToContactGroup("bl_vip", flyer, ""); }, 200, {}},
        {"deleteContactGroup", [] { return APIService::deleteContactGroup("bl_lapsed"); }, 200, {}},
        {"getContactGroup deleted", [] { return APIService::getContactGroup("bl_lapsed"); }, 404, {}},
        {"listCampaigns", [] { return APIService::listCampaigns(); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // The newest campaign is the file sent to the list above: media campaigns are "DOCUMENT".
             EXPECT_EQ(firstOf(r, "campaigns")[u"messageType"].toString(), QStringLiteral("DOCUMENT")) << op;
             // Every campaign must have all the counters and both reasons as text, so a campaign
             // that was never paused sends an empty reason and not null.
             for (const QJsonValue& c : r.value(u"campaigns").toArray())
                 expectShape(c, {{"id", Kind::Text}, {"messageType", Kind::Text}, {"status", Kind::Text}, {"pauseReason", Kind::Text},
                                 {"recipientsTotal", Kind::Number}, {"sentCount", Kind::Number}, {"failedCount", Kind::Number},
                                 {"skippedCount", Kind::Number}, {"excludedCount", Kind::Number}, {"coldCount", Kind::Number},
                                 {"dripProjectedDays", Kind::Number}, {"contentForcedDrip", Kind::Bool}, {"contentRiskReason", Kind::Text}}, op);
         }},
        {"campaignAction resume", [] { return APIService::campaignAction("cmp_paused", "resume"); }, 200, {}},
        {"campaignAction pause", [] { return APIService::campaignAction("cmp_running", "pause"); }, 200, {}},
        {"campaignAction on a finished campaign", [] { return APIService::campaignAction("cmp_done", "pause"); }, 409,
         [](const ReplyMap& r, const std::string& op) { EXPECT_FALSE(Reply::message(r, {}).isEmpty()) << op; }},
        {"reputationBands", [] { return APIService::reputationBands({"+971501234567", "+971500000099"}); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             // The answer is keyed by the number exactly as it was asked for, plus sign included.
             // A customer of the demo is "hot", a number the demo does not know is "cold".
             EXPECT_EQ(r.value(u"bands")[u"+971501234567"].toString(), QStringLiteral("hot")) << op;
             EXPECT_EQ(r.value(u"bands")[u"+971500000099"].toString(), QStringLiteral("cold")) << op;
         }},
        {"previewCampaign", [] { return APIService::previewCampaign({"971501234567", "971500000099"}, "TEXT", "See https://glow.example", false); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, {{"recipientsTotal", Kind::Number}, {"cold", Kind::Number}, {"neutral", Kind::Number}, {"warm", Kind::Number},
                             {"excluded", Kind::Number}, {"riskLevel", Kind::Text}, {"reasons", Kind::List}, {"dripProjectedDays", Kind::Number},
                             {"dripPacingOn", Kind::Bool}, {"forceDrip", Kind::Bool}, {"contentRiskOn", Kind::Bool}}, op);
             // The highest of the levels that the three preview rows tell apart. One unknown
             // number of two together with a link gives EXTREME; the same recipients without a
             // link give HIGH; two known customers and no link give LOW.
             EXPECT_EQ(r.value(u"riskLevel").toString(), QStringLiteral("EXTREME")) << op;
         }},
        {"previewCampaign to people who wrote lately", [] { return APIService::previewCampaign({"971501234567", "971552347810"}, "TEXT", "Hello", false); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"riskLevel").toString(), QStringLiteral("LOW")) << op; }},
        {"previewCampaign half cold, no link", [] { return APIService::previewCampaign({"971501234567", "971500000099"}, "TEXT", "Hello", false); }, 200,
         [](const ReplyMap& r, const std::string& op) { EXPECT_EQ(r.value(u"riskLevel").toString(), QStringLiteral("HIGH")) << op; }},
        {"getAnalyticsSummary", [] { return APIService::getAnalyticsSummary("", ""); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             EXPECT_EQ(r.value(u"success"), QJsonValue(true)) << op;
             expectShape(r.value(u"range"), {{"from", Kind::Text}, {"to", Kind::Text}, {"tz", Kind::Text}}, op);
             expectShape(r.value(u"totals"), {{"total", Kind::Number}, {"sent", Kind::Number}, {"failed", Kind::Number}, {"pending", Kind::Number}, {"successRate", Kind::Number}}, op);
             // Empty dates ask for the default range, and it has one entry for each of 30 days.
             EXPECT_EQ(r.value(u"daily").toArray().size(), 30) << op;
             expectShape(firstOf(r, "daily"), {{"date", Kind::Text}, {"total", Kind::Number}}, op);
             // One entry per hour of the day. The list is complete even where an hour had no
             // messages, so a chart can use it without filling gaps.
             EXPECT_EQ(r.value(u"hourly").toArray().size(), 24) << op;
             expectShape(firstOf(r, "hourly"), {{"hour", Kind::Number}, {"total", Kind::Number}}, op);
             EXPECT_TRUE(r.value(u"peakHour").isDouble()) << op;
         }},
        {"getAnalyticsSummary with a bad date", [] { return APIService::getAnalyticsSummary("2024-13-40T00:00:00", ""); }, 400, {}},
    });

    // The three operations with results of their own kind.
    const RowsResult groups = await(APIService::getGroups());
    ASSERT_TRUE(groups.isRows());
    for (const QJsonValue& g : groups.rows) {
        EXPECT_TRUE(g[u"name"].isString());
        // A group's id comes in two forms, as text or as an object with the text under
        // "_serialized", and the console has to read either.
        EXPECT_TRUE(g[u"id"].isString() || g[u"id"][u"_serialized"].isString());
    }
    const RowsResult contacts = await(APIService::getContacts());
    ASSERT_TRUE(contacts.isRows());
    // A list member that is a saved contact is stored exactly as the contact's username, the form
    // the contact picker compares.
    QSet<QString> usernames;
    // Compared as whole strings: a member stored as +971501234567 would not be found beside the
    // username 971501234567, and the picker would show the contact as not chosen.
    for (const QJsonValue& c : contacts.rows) usernames.insert(c[u"username"].toString());
    const QJsonArray vip = await(APIService::getContactGroup("bl_vip")).value(u"group")[u"members"].toArray();
    ASSERT_FALSE(vip.isEmpty());
    for (const QJsonValue& m : vip) EXPECT_TRUE(usernames.contains(m.toString())) << m.toString().toStdString();
    // A page of at most 25 rows, asked for directly only to learn the total.
    const ReplyMap firstPage = await(direct("GET", {"all-contacts"}, [](const LoginRecord& l) { return creds(l, {{"page", "1"}, {"pageSize", "25"}}); }));
    // getContacts() must return all the contacts, so its row count is held against the total and
    // not against one page.
    EXPECT_EQ(contacts.rows.size(), firstPage.value(u"total").toInt());
    expectShape(contacts.rows.first(), {{"name", Kind::Text}, {"username", Kind::Text}, {"shortName", Kind::Text}}, "getContacts");
    // The rule is passed as text with the days as numbers. The list below gives them back as the
    // strings "1" and "3".
    EXPECT_TRUE(await(APIService::addScheduleMessage(R"({ "type": "weekly", "time": "09:30", "days": [ 1, 3 ], "date": "2025-03-01" })",
                                                      "Asia/Dubai", {"971501234567", "971552347810"}, "Weekly reminder",
                                                      {FileAttachment{QFileInfo(writeFile(dir, "menu.pdf", "%PDF-1.4")), "menu"}}, false)).accepted);
    // A weekly rule with no day can never fall due, and it is refused.
    EXPECT_FALSE(await(APIService::addScheduleMessage(R"({ "type": "weekly", "time": "09:30", "days": [  ], "date": "2025-03-01" })",
                                                       "Asia/Dubai", {"971501234567"}, "No day", {}, false)).accepted);

    // The direct calls of the list pages.
    runRows({
        {"schedule-messages list", [] { return direct("GET", {"schedule-messages"}, [](const LoginRecord& l) { return creds(l, {{"page", "1"}}); }); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, kPage, op);
             expectShape(firstOf(r, "data"), {{"_id", Kind::Text}, {"recurrence", Kind::Object}, {"messageTo", Kind::List},
                                              {"timezone", Kind::Text}, {"message", Kind::Text}, {"createdAt", Kind::Text}}, op);
             // The newest schedule comes first. This is also the evidence that the refused one was
             // not stored, as "No day" would have come after the reminder and stood here.
             EXPECT_EQ(firstOf(r, "data")[u"message"].toString(), QStringLiteral("Weekly reminder")) << op;
             // Days are stored as text even though they were sent as numbers, so a reader of the
             // list must expect strings.
             EXPECT_EQ(firstOf(r, "data")[u"recurrence"][u"days"], QJsonArray({"1", "3"})) << op;
         }},
        {"schedule-messages delete", [] { return direct("DELETE", {"schedule-messages", "sch_demo_01"}, [](const LoginRecord& l) { return creds(l); }); }, 200, {}},
        {"schedule-messages delete again", [] { return direct("DELETE", {"schedule-messages", "sch_demo_01"}, [](const LoginRecord& l) { return creds(l); }); }, 404, {}},
        {"message-reports filtered", [] {
             // The filter stands after the credentials, the place the third argument of creds()
             // gives it.
             return direct("GET", {"message-reports"}, [](const LoginRecord& l) { return creds(l, {{"page", "1"}, {"pageSize", "25"}}, {{"status", "ERROR"}}); }); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             expectShape(r, kPage, op);
             expectShape(firstOf(r, "data"), {{"recipient", Kind::Text}, {"message", Kind::Text}, {"status", Kind::Text},
                                              {"createdAt", Kind::Text}, {"messageType", Kind::Text}, {"messageId", Kind::Text},
                                              {"errorMessage", Kind::Text}, {"instanceId", Kind::Text}, {"tokenId", Kind::Text}}, op);
             // The shape check above has already failed if the filtered list is empty, so this
             // loop has at least one row to look at.
             for (const QJsonValue& row : r.value(u"data").toArray()) EXPECT_EQ(row[u"status"].toString(), QStringLiteral("ERROR")) << op;
         }},
        {"all-contacts searched and sorted", [] {
             return direct("GET", {"all-contacts"}, [](const LoginRecord& l) {
                 return creds(l, {{"page", "1"}, {"pageSize", "25"}}, {{"strSearch", "haddad"}, {"sort", "name"}, {"order", "desc"}}); }); }, 200,
         [](const ReplyMap& r, const std::string& op) {
             const QJsonArray rows = r.value(u"data").toArray();
             // The count is asserted before the first row is read, and it shows that the search
             // really narrowed the list.
             ASSERT_EQ(rows.size(), 2) << op;
             // Of the two names found, descending order puts the one with Y first; ascending order
             // would end with it.
             EXPECT_EQ(rows[0][u"name"].toString(), QStringLiteral("Yara Haddad")) << op;
         }},
    });
}

// Wrong or missing credentials are refused as a real backend refuses them, on every kind of address.
TEST_F(BackendRoundTrip, CredentialsAreChecked)
{
    // Replaces the login SetUp stored, with the right instance and a wrong token. The next test
    // signs in anew through its own stores, so nothing has to be put back.
    stores.signIn(backend->instanceId(), QStringLiteral("wrong-token"));
    runRows({
        {"instance call, wrong token", [] { return APIService::getConversations("all", 1); }, 401, {}},
        {"direct call, wrong tokenId", [] { return direct("GET", {"message-reports"}, [](const LoginRecord& l) { return creds(l, {{"page", "1"}}); }); }, 401, {}},
        {"direct call, no tokenId", [] { return direct("GET", {"all-contacts"}, [](const LoginRecord& l) { return QueryItems{{"instanceId", l.instanceId}}; }); }, 401, {}},
    });
    // Now the other way round: the right token with an instance it does not belong to is refused
    // with the same status.
    stores.signIn(QStringLiteral("someone-else"), backend->token());
    const ReplyMap other = await(APIService::getConversations("all", 1));
    EXPECT_EQ(Reply::status(other), 401);
    EXPECT_FALSE(Reply::message(other, {}).isEmpty());
    // Refused is a verdict on the credentials, which the sign-in has to tell apart from a backend
    // it could not reach.
    EXPECT_EQ(await(APIService::validateInstance(backend->instanceId(), QStringLiteral("wrong-token"))), SignInOutcome::Refused);
}

// Customer messages, drafts and automatic sends from the control port reach the API's state, and the
// request log keeps what the console sent in order.
TEST_F(BackendRoundTrip, LiveChangesReachTheApi)
{
    const QString phone = QStringLiteral("+971563334455");
    // The number is written with blanks and without a plus sign, and the backend must still find
    // the conversation of +971563334455.
    ASSERT_EQ(backend->control("inbound", {{"phone", "971 56 333 4455"}, {"text", "Is Sunday free?"}}).value(u"ok"), QJsonValue(true));
    // The new message moves its conversation to the top, so it is looked for in the first row.
    const auto top = Conversation::fromJson(await(APIService::getConversations("all", 1)).value(u"data")[0].toObject());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->customerPhone, phone);
    EXPECT_EQ(top->lastMessage, QStringLiteral("Is Sunday free?"));
    EXPECT_EQ(top->lastMessageDirection, QStringLiteral("inbound"));

    // The control port answers with the payload of the event it caused, so the event's content can
    // be checked here without a live session.
    const QJsonObject draft = backend->control("draft", {{"phone", phone}}).value(u"payload").toObject();
    expectShape(draft, {{"channel", Kind::Text}, {"customerPhone", Kind::Text}, {"participantId", Kind::TextOrNull}, {"mode", Kind::Text}}, "draft event");
    // The event carries the whole draft beside the conversation's keys. The same object is
    // therefore checked against two shapes and then read as a draft.
    expectShape(draft, kDraft, "draft event");
    expectDraftKept(draft, "draft event");
    const QString staleId = draft.value(u"aiRequestId").toString();
    // A second draft for the same conversation takes the place of the first and has an id of its
    // own. From here on staleId names a draft that is no longer waiting.
    const QString newerId = backend->control("draft", {{"phone", phone}, {"text", "Sunday at 11:00 is free."}})
                                .value(u"payload")[u"aiRequestId"].toString();

    const QJsonArray before = backend->requests();
    // The log is numbered, so remembering the last number lets the check below ask only for what
    // comes after it. 0 stands for an empty log and asks for everything.
    const int since = before.isEmpty() ? 0 : before.last()[u"seq"].toInt();
    // The operator sends the draft they saw, then resolves it: a newer draft has arrived meanwhile.
    EXPECT_TRUE(await(APIService::sendMessage(phone, "Sunday works")).toLower().contains(u"success"));
    const ReplyMap stale = await(APIService::resolveSuggestion(phone, "sent", staleId));
    // The id does not match the waiting draft, so nothing is cleared: the operator would otherwise
    // lose a draft they have not seen.
    EXPECT_EQ(stale.value(u"cleared"), QJsonValue(false));
    const auto newer = ThreadConversation::fromJson(stale.value(u"conversation").toObject());
    ASSERT_TRUE(newer && newer->pendingSuggestion);
    // The refusal brings the current conversation along, with the newer draft in it, so the
    // console can show it without another load.
    EXPECT_EQ(newer->pendingSuggestion->aiRequestId, newerId);

    const QJsonArray log = backend->requests(since);
    // Exactly the send and the resolve. A repeated or additional request by the console would
    // change the count.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][u"path"].toString(), QStringLiteral("/api/%1/messages/chat").arg(backend->instanceId()));
    // The token is the first query item, and the log keeps its name while hiding its value.
    EXPECT_EQ(log[0][u"query"][0], QJsonArray({"token", "[redacted]"}));
    EXPECT_EQ(log[0][u"body"][u"message"].toString(), QStringLiteral("Sunday works"));
    // The plus sign of the number must be sent as %2B, or it could be read as a blank. The single
    // arg() call fills only the lowest marker, %1, and leaves the "%2" of %2B untouched.
    EXPECT_EQ(log[1][u"path"].toString(), QStringLiteral("/api/%1/conversations/%2B971563334455/suggestion/resolve").arg(backend->instanceId()));
    // The console sends the id the operator saw and does not exchange it for a newer one on its
    // own.
    EXPECT_EQ(log[1][u"body"][u"aiRequestId"].toString(), staleId);

    const QJsonObject autoSent = backend->control("autosent", {{"phone", phone}}).value(u"payload").toObject();
    expectShape(autoSent, {{"customerPhone", Kind::Text}, {"text", Kind::Text}, {"sentAt", Kind::Text}}, "auto-sent event");
    const auto thread = ConversationThread::fromJson(await(APIService::getConversationThread(phone)));
    ASSERT_TRUE(thread && thread->conversation);
    // The automatic answer is a message like any other and stands at the end of the thread.
    EXPECT_EQ(thread->messages.last().text, autoSent.value(u"text").toString());
    // An automatic send also ends the waiting draft, here the newer one that the stale resolve had
    // left in place.
    EXPECT_FALSE(thread->conversation->pendingSuggestion);
    EXPECT_EQ(thread->conversation->lastAiAction, QStringLiteral("auto_sent"));
}

// The console's live session against the backend: the linking code on joining, then each event
// the control port makes happen, and the console's own "schedule-job".
TEST_F(BackendRoundTrip, LiveSessionCarriesEveryEvent)
{
    SocketService session{fastSocketIoOptions()};
    SocketEventLog got;
    // Every event the session reports is collected under its name, and the checks below read from
    // this record.
    recordEvents(session, got);
    const auto arrived = [&](const char* event, int count = 1) {
        // Counts all events of that name since the session began, not only new ones. A second
        // "message" is therefore awaited with 2, and after "ready" the next "authStatus" is
        // awaited with 2 as well.
        return testutil::waitFor([&] { return got.value(QLatin1String(event)).size() >= count; });
    };

    session.connectAndListen();
    session.joinSession(backend->instanceId());
    // Joining alone brings the code; nothing was asked of the control port yet.
    ASSERT_TRUE(arrived("qrCode"));
    const QJsonObject qr = got.value(QStringLiteral("qrCode")).first().toObject();
    EXPECT_FALSE(qr.value(u"qrCode").toString().isEmpty());
    const QString url = qr.value(u"qrCodeUrl").toString();
    ASSERT_TRUE(url.startsWith(u"data:image/png;base64,"));
    // The picture follows the first comma of the data address. That part is decoded from base64
    // and loaded as PNG, which proves that the code can really be shown and not only that the text
    // begins rightly.
    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(url.mid(url.indexOf(u',') + 1).toLatin1()), "PNG").isNull());

    backend->control("ready");
    ASSERT_TRUE(arrived("authStatus"));
    EXPECT_EQ(got.value(QStringLiteral("authStatus")).last(), QJsonValue("ready"));

    // The text is Arabic for a reason: the draft made for this conversation further down is
    // expected in that language.
    backend->control("inbound", {{"phone", "+971561112233"}, {"text", QString::fromUtf8("أين أنتم؟")}});
    ASSERT_TRUE(arrived("message"));
    expectShape(got.value(QStringLiteral("message")).first(), {{"channel", Kind::Text}, {"fromPhone", Kind::Text}, {"from", Kind::Text},
                                                               {"body", Kind::Text}, {"participantId", Kind::TextOrNull}}, "message");
    backend->control("inbound", {{"conversationId", "igc_1001"}, {"text", "hi"}});
    ASSERT_TRUE(arrived("message", 2));
    // The same event serves both channels; for Instagram it names the channel and gives the
    // participant, which the phone message may leave null.
    EXPECT_EQ(got.value(QStringLiteral("message")).last()[u"channel"].toString(), QStringLiteral("instagram"));
    EXPECT_EQ(got.value(QStringLiteral("message")).last()[u"participantId"].toString(), QStringLiteral("17841401234560001"));

    backend->control("draft", {{"phone", "+971561112233"}});
    ASSERT_TRUE(arrived("aiSuggestionReady"));
    expectShape(got.value(QStringLiteral("aiSuggestionReady")).first(), kDraft, "aiSuggestionReady");
    // The draft follows the language of the customer's message, not that of the control request,
    // which gave none.
    EXPECT_EQ(got.value(QStringLiteral("aiSuggestionReady")).first()[u"language"].toString(), QStringLiteral("ar"));

    backend->control("autosent", {{"phone", "+971561112233"}, {"text", "We are in Jumeirah"}});
    ASSERT_TRUE(arrived("aiAutoSent"));
    // The text given to the control port is the text the event carries.
    EXPECT_EQ(got.value(QStringLiteral("aiAutoSent")).first()[u"text"].toString(), QStringLiteral("We are in Jumeirah"));

    backend->control("disconnect");
    ASSERT_TRUE(arrived("authStatus", 2));
    // last() is the newer of the two states; the first entry is still the "ready" from above.
    EXPECT_EQ(got.value(QStringLiteral("authStatus")).last(), QJsonValue("disconnect"));

    // This goes out over the live session and brings no reply to wait for, so the request log is
    // polled until it appears.
    session.scheduleMessage();
    EXPECT_TRUE(testutil::waitFor([&] {
        const QJsonArray log = backend->requests();
        // Socket events are logged beside the HTTP requests, with the event's name in place of a
        // path.
        return std::any_of(log.begin(), log.end(), [](const QJsonValue& r) { return r[u"path"] == QJsonValue("schedule-job"); });
    }));
}

// The session operations, each on a backend of its own: linking, and the account deletion that ends
// the instance.
TEST(BackendSession, SignInLinkAdminMessageAndAccountDeletion)
{
    // The phone "scans" the code a moment after the console was given it.
    DevBackend backend({QStringLiteral("--link-delay-ms"), QStringLiteral("300")});
    // A backend of its own is needed because the deletion at the end makes the instance unusable
    // for any other test.
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    backend.useAsApiBase();
    ScopedFakeStores stores;

    // Nobody is signed in before this call: it is given the credentials directly.
    ASSERT_EQ(await(APIService::validateInstance(backend.instanceId(), backend.token())), SignInOutcome::Valid);
    // A valid sign-in is also stored. The record is decoded from the secret store itself, so this
    // sees what a restart of the console would find.
    EXPECT_EQ(SharedService::decode(stores.secrets.values.value(SharedService::kLoginKey)),
              (LoginRecord{backend.instanceId(), backend.token()}));

    // Asked at once, while the link delay is still running, so the answer is a code and not yet
    // the message that the session is logged in.
    const auto qr = await(APIService::getQRCode());
    ASSERT_TRUE(qr && qr->isObject());
    EXPECT_FALSE(qr->toObject().value(u"qrCode").toString().isEmpty());
    EXPECT_TRUE(qr->toObject().value(u"qrCodeUrl").toString().startsWith(u"data:image/png;base64,"));
    const auto linkedMessage = [] {
        const auto reply = await(APIService::getQRCode());
        // A failed request gives empty text, which does not match the awaited message, so the
        // polling simply goes on.
        return reply ? reply->toObject().value(u"message").toString() : QString();
    };
    // The console has no live session here; it learns of the linking by asking for the code again
    // until the answer changes.
    EXPECT_TRUE(testutil::waitFor([&] { return linkedMessage() == QStringLiteral("Session already logged in"); }, 5000));

    EXPECT_FALSE(await(APIService::adminMessage()).isEmpty());

    EXPECT_TRUE(await(APIService::deleteAccount()));
    // The same credentials that were valid above are refused once the account is gone.
    EXPECT_EQ(await(APIService::validateInstance(backend.instanceId(), backend.token())), SignInOutcome::Refused);
    InstanceCall list;
    list.path = {QStringLiteral("conversations")};
    // After the deletion a call on the instance answers 403, where a wrong token answers 401, so
    // the two cases can be told apart.
    EXPECT_EQ(Reply::status(await(APIService::callInstance(list))), 403);
}

// Failures injected from the control port, as the console's own client sees them; each on a backend
// of its own, so the rules and switches reach no other test.
class BackendFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        stores.signIn(backend.instanceId(), backend.token());
    }
    // Returns the rule as the control port took it over. An answer without a rule gives an empty
    // object, which the first test uses to see that its rule was accepted.
    QJsonObject rule(const QJsonObject& asked) const { return backend.control("faults", asked).value(u"rule").toObject(); }

    // Declared as a member and not shared, so a rule left over at the end of a test disappears
    // with its backend.
    DevBackend backend{{QStringLiteral("--manual-link")}};
    ScopedFakeStores stores;
};

TEST_F(BackendFailures, StatusHangAndDropReachTheClient)
{
    // A status with a body, served the given number of times, then the usual answer.
    ASSERT_FALSE(rule({{"method", "GET"}, {"path", "campaigns"}, {"status", 503}, {"body", QJsonObject{{"message", "Resting"}}}, {"times", 2}}).isEmpty());
    // The rule holds for two requests. Both get the injected body, whose message must reach the
    // caller, and the third one after the loop gets the usual list.
    for (int i = 0; i < 2; ++i) {
        const ReplyMap r = await(APIService::listCampaigns());
        EXPECT_EQ(Reply::status(r), 503);
        EXPECT_EQ(Reply::message(r, {}), QStringLiteral("Resting"));
    }
    EXPECT_EQ(Reply::status(await(APIService::listCampaigns())), 200);

    // A rule does not answer for the token: a wrong one is refused as usual and the rule stays.
    rule({{"path", "knowledge/summary"}, {"status", 500}, {"times", 1}});
    stores.signIn(backend.instanceId(), QStringLiteral("wrong-token"));
    EXPECT_EQ(Reply::status(await(APIService::getKnowledgeSummary())), 401);
    stores.signIn(backend.instanceId(), backend.token());
    // The rule was good for one answer. Getting the 500 now shows that the refused call before it
    // did not use it up.
    EXPECT_EQ(Reply::status(await(APIService::getKnowledgeSummary())), 500);

    // A hang shorter than any timeout: the usual answer, late.
    rule({{"path", "knowledge/summary"}, {"hangMs", 400}, {"times", 1}});
    QElapsedTimer clock;
    // Started before the request, so the measured time includes the whole hang.
    clock.start();
    const ReplyMap late = await(APIService::getKnowledgeSummary(), 15000);
    // Only a lower limit is tested, as a slow machine may take longer; the 400 ms are the hang
    // itself.
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(Reply::status(late), 200);
    EXPECT_TRUE(late.value(u"counts").isObject());

    // A hang past the client's transfer timeout ends in the network-error map, not in a wait for
    // ever; the request after it is answered as usual.
    rule({{"path", "knowledge/summary"}, {"hangMs", 5000}, {"times", 1}});
    // 300 ms against a hang of 5000 ms, so the client gives up long before the backend answers.
    // The timeout belongs to the client as a whole and not to this one request.
    HttpClient::setTransferTimeout(std::chrono::milliseconds(300));
    const ReplyMap timedOut = await(APIService::getKnowledgeSummary(), 15000);
    // Put back before the next request, which is to run with the usual timeout.
    HttpClient::setTransferTimeout({});
    EXPECT_EQ(timedOut, APIService::_networkError());
    // The rule was used up by the request that timed out, so this one is answered in full.
    EXPECT_EQ(Reply::status(await(APIService::getKnowledgeSummary(), 15000)), 200);

    // A dropped connection is a failure without response, on an instance call and on a direct one;
    // with "*" in the path, for any list id.
    rule({{"method", "POST"}, {"path", "contact-groups/*/send"}, {"drop", true}});
    const ReplyMap dropped = await(APIService::sendToContactGroup("bl_vip", "Hello"));
    // Status 0 stands for no response at all, which differs from any answer with an HTTP error.
    EXPECT_EQ(Reply::status(dropped), 0);
    EXPECT_EQ(Reply::message(dropped, {}), QStringLiteral("Network error. Please try again."));
    rule({{"path", "all-contacts"}, {"drop", true}});
    // Failed, and not an empty list: otherwise a lost connection would look like an account
    // without contacts.
    EXPECT_EQ(await(APIService::getContacts()).kind, RowsResult::Kind::Failed);
    // The two drop rules have no number of times and would go on for ever, so they are removed
    // before the same calls are tried again.
    backend.clearFaults();
    EXPECT_TRUE(Reply::ok(await(APIService::sendToContactGroup("bl_vip", "Hello"))));
    EXPECT_TRUE(await(APIService::getContacts()).isRows());

    // The request log names the rule that answered, and never the token.
    const QJsonArray log = backend.requests();
    ASSERT_FALSE(log.isEmpty());
    // The first request of this test met the first rule, and the log says so by the rule's number.
    EXPECT_EQ(log.first()[u"fault"].toInt(), 1);
    // The whole log is searched as text, so the token would be found in a path, a query or a body
    // alike.
    EXPECT_FALSE(QJsonDocument(log).toJson().contains(backend.token().toUtf8()));

    // A rule the control port cannot take is refused with the reason.
    const QJsonObject refused = backend.control("faults", {{"path", "campaigns"}, {"status", 42}});
    // 42 is not an HTTP status. The rule is turned down when it is set, and not at the first
    // request it would match.
    EXPECT_EQ(refused.value(u"ok"), QJsonValue(false));
    EXPECT_FALSE(refused.value(u"message").toString().isEmpty());
}

TEST_F(BackendFailures, ARequestThatCreatesIsSentOnceThroughADropAndAnIdempotentOneAgain)
{
    // The backend drops the first matching request only, as `say drop … --once` does: a second
    // copy sent by the client would be answered, and would send the message or store the item.
    auto logged = [&](int since, const QString& method, const QString& suffix) {
        int n = 0;
        // Only requests after the given number are counted, so the earlier steps of the test do
        // not add to the result.
        for (const QJsonValue& r : backend.requests(since))
            n += r[u"method"].toString() == method && r[u"path"].toString().endsWith(suffix);
        return n;
    };
    auto lastSeq = [&] {
        // Gives 0 for an empty log, and a count from 0 then covers everything.
        const QJsonArray log = backend.requests();
        return log.isEmpty() ? 0 : log.last()[u"seq"].toInt();
    };
    // A kept-alive connection first, as the console has one after its first loads.
    ASSERT_TRUE(Reply::ok(await(APIService::getKnowledgeSummary())));

    int since = lastSeq();
    rule({{"method", "POST"}, {"path", "messages/chat"}, {"drop", true}, {"times", 1}});
    // sendMessage() reports failure as a text too. With the rule used up after one request, a
    // hidden second attempt would have been answered and this would read as a success.
    EXPECT_EQ(await(APIService::sendMessage(QStringLiteral("+971501234567"), QStringLiteral("Is Thursday still free?")), 15000),
              QStringLiteral("Error Sending"));
    // The dropped request is itself in the log, so 1 means sent once and not repeated.
    EXPECT_EQ(logged(since, "POST", "/messages/chat"), 1);

    // The mark moves on, so that the second part counts its own requests only.
    since = lastSeq();
    OrderedJson item = OrderedJson::object();
    OrderedJson structured = OrderedJson::object();
    structured.insert(QStringLiteral("question"), QStringLiteral("Is there parking?"))
        .insert(QStringLiteral("answer"), QStringLiteral("Free parking behind the salon."));
    item.insert(QStringLiteral("type"), QStringLiteral("faq")).insert(QStringLiteral("structured"), structured);
    rule({{"method", "POST"}, {"path", "knowledge"}, {"drop", true}, {"times", 1}});
    // The caller gets the same map as for other network errors, and it is then for the user to
    // decide whether to try again.
    EXPECT_EQ(await(APIService::createKnowledgeItem(item), 15000), APIService::_networkError());
    EXPECT_EQ(logged(since, "POST", "/knowledge"), 1);

    // PUT may go twice: the dropped copy and the one answered. Qt sends again only what it sent
    // on a connection kept alive from an earlier answer, so one is made first.
    ASSERT_TRUE(Reply::ok(await(APIService::getKnowledgeSummary())));
    // Taken after the request that warms the connection, and before the rule is set.
    since = lastSeq();
    rule({{"method", "PUT"}, {"path", "conversations/*/mode"}, {"drop", true}, {"times", 1}});
    // Succeeds although the first copy was dropped: the rule is used up by then and the repeated
    // one is answered. Setting the same mode twice leaves the same state.
    EXPECT_TRUE(Reply::ok(await(APIService::setConversationMode(QStringLiteral("+971501234567"), QStringLiteral("human")), 15000)));
    // Two in the log, the dropped one and the answered one. A single one would mean that the
    // client had not repeated the request.
    EXPECT_EQ(logged(since, "PUT", "/mode"), 2);
}

TEST_F(BackendFailures, FeatureAnswersSwitchAtRunTime)
{
    QTemporaryDir dir;
    // The id is fetched while everything still works, because the upload needs an existing item.
    const QString productId = await(APIService::listKnowledge(1, "product")).value(u"items")[0][u"_id"].toString();
    ASSERT_FALSE(productId.isEmpty());
    // The features are changed on the running backend, so the same calls can be compared before
    // and after without a restart.
    const QJsonObject set = backend.control("features", {{"photos", false}, {"campaigns", false}, {"instagram", false}, {"aiAvailable", false},
                                                         {"knowledgeGate", 2}, {"aiTestSkipped", "budget"}});
    ASSERT_EQ(set.value(u"ok"), QJsonValue(true)) << QJsonDocument(set).toJson().toStdString();

    // Photos switched off answer 503, while campaigns and Instagram answer 404, as if the backend
    // did not have them. The console has to tell these two cases apart.
    EXPECT_EQ(Reply::status(await(APIService::uploadKnowledgeImage(productId, writeFile(dir, "a.png", pngBytes())))), 503);
    EXPECT_EQ(Reply::status(await(APIService::listCampaigns())), 404);
    EXPECT_EQ(Reply::status(await(APIService::igListAccounts())), 404);
    const ReplyMap profile = await(APIService::getCompanyProfile());
    EXPECT_EQ(profile.value(u"ai")[u"autoReplyAvailable"], QJsonValue(false));
    // The gate decides the active count reported: set to 2 it is 2, "closed" makes it 0 further
    // down, and "open" brings back at least 3.
    EXPECT_EQ(profile.value(u"kb")[u"activeCount"].toInt(), 2);
    EXPECT_EQ(await(APIService::testAi("Is there parking?")).value(u"skipped").toString(), QStringLiteral("budget"));

    // The gate alone keeps auto-reply off while the AI is available.
    backend.control("features", {{"aiAvailable", true}, {"knowledgeGate", "closed"}});
    // The consent is sent along, so the 409 cannot come from a missing acknowledgement; what is
    // left as the cause is the closed gate.
    const ReplyMap gated = await(APIService::saveCompanyProfile(OrderedJson::object().insert("autoReplyEnabled", true).insert("acknowledgeAutoReply", true)));
    EXPECT_EQ(Reply::status(gated), 409);
    EXPECT_EQ(await(APIService::getCompanyProfile()).value(u"kb")[u"activeCount"].toInt(), 0);

    // Back on: every answer as before.
    backend.control("features", {{"photos", true}, {"campaigns", true}, {"instagram", true}, {"knowledgeGate", "open"}, {"aiTestSkipped", QJsonValue()}});
    EXPECT_EQ(Reply::status(await(APIService::uploadKnowledgeImage(productId, writeFile(dir, "b.png", pngBytes())))), 201);
    EXPECT_EQ(Reply::status(await(APIService::listCampaigns())), 200);
    // Compared with a lower limit, as the count is again that of the items themselves.
    EXPECT_GE(await(APIService::getCompanyProfile()).value(u"kb")[u"activeCount"].toInt(), 3);
    // A null switched the skipping off, and the key is then absent from the answer, not present
    // with an empty value.
    EXPECT_FALSE(await(APIService::testAi("Is there parking?")).contains(u"skipped"));

    // Instagram accounts in every session state, one without a status and one without a user name.
    ASSERT_EQ(backend.control("ig-accounts", {{"preset", "every-state"}}).value(u"ok"), QJsonValue(true));
    // Read once and kept, because the last check compares the list after a disconnect with this
    // one.
    const QJsonArray accounts = await(APIService::igListAccounts()).value(u"accounts").toArray();
    QSet<QString> states;
    int withoutStatus = 0, withoutName = 0;
    for (const QJsonValue& a : accounts) {
        EXPECT_TRUE(a[u"id"].isString() && a[u"igUserId"].isString());
        // An account without a status is counted apart and does not enter the set as an empty
        // text, which would raise the number of states.
        if (a[u"tokenStatus"].isString()) states.insert(a[u"tokenStatus"].toString());
        else ++withoutStatus;
        if (!a[u"igUsername"].isString()) ++withoutName;
    }
    // The five states the console knows must each occur; the set's size of six below leaves
    // exactly one that it does not know.
    for (const char* state : {"active", "challenge", "expired", "banned", "disconnected"}) EXPECT_TRUE(states.contains(QLatin1String(state))) << state;
    EXPECT_EQ(states.size(), 6) << "one state outside the table";
    EXPECT_EQ(withoutStatus, 1);
    EXPECT_EQ(withoutName, 1);
    EXPECT_TRUE(Reply::ok(await(APIService::igDisconnect("iga_banned"))));
    // A banned account can still be removed, and the list is then shorter by that one.
    EXPECT_EQ(await(APIService::igListAccounts()).value(u"accounts").toArray().size(), accounts.size() - 1);
}

// The demo data file's own count of a collection, so that generated counts can be told apart.
qsizetype demoCount(const char* key)
{
    QFile f(QStringLiteral(CC_SOURCE_DIR "/devbackend/demo-data.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the file on each call. A key that is not there, or a file that does not parse, counts
    // as 0, and the totals compared with it would then not match.
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(key)).toArray().size();
}

// Every page of a paged list, walked as a page does: the totals agree with the rows served, and no
// row comes twice.
struct Walked {
    // Stays at -1 until the first page has been read, which tells "not yet known" from a list with
    // a total of 0.
    qsizetype total = -1;
    QJsonArray rows;
    bool distinct = true;
};

// Asks for pages from 1 upwards and gathers their rows. The caller names the keys of the rows and
// of their id, since knowledge comes under "items" and the other lists under "data".
Walked walk(const std::function<QFuture<ReplyMap>(int)>& page, const char* rowsKey, const char* idKey)
{
    Walked w;
    QSet<QString> ids;
    // The limit only keeps a backend that never runs out of rows from holding the test for ever;
    // the break below is the usual end.
    for (int p = 1; p < 1000; ++p) {
        const ReplyMap r = await(page(p), 15000);
        // The first page sets the total and every later page must repeat it. A reply without a
        // total reads as -1 and ends the walk after one page.
        if (w.total < 0) w.total = r.value(u"total").toInteger(-1);
        EXPECT_EQ(r.value(u"total").toInteger(-1), w.total) << "the total moved on page " << p;
        const QJsonArray rows = r.value(QLatin1String(rowsKey)).toArray();
        for (const QJsonValue& row : rows) {
            w.rows.append(row);
            const QString id = row[QLatin1String(idKey)].toString();
            // Two rows without the id key both read as an empty id and therefore count as a repeat
            // too.
            if (ids.contains(id)) w.distinct = false;
            ids.insert(id);
        }
        // With 130 rows at 25 a page, pages 1 to 5 bring 125 and the sixth brings the last 5, so
        // no seventh is asked for. An empty page ends the walk even if the total promised more,
        // and the callers then see the difference in the row count.
        if (rows.isEmpty() || w.rows.size() >= w.total) break;
    }
    return w;
}

qsizetype countWithPrefix(const QJsonArray& rows, const char* key, const QString& prefix)
{
    // The prefix is what sets the generated records apart from those of the demo file.
    return std::count_if(rows.begin(), rows.end(), [&](const QJsonValue& r) { return r[QLatin1String(key)].toString().startsWith(prefix); });
}

TEST(BackendAtScale, GeneratedRecordsPageLikeTheDemo)
{
    // "pages" asks for the generated sets, and the reports get a count of their own, 130. The seed
    // is fixed because a second backend with the same arguments has to give the same records at
    // the end.
    DevBackend backend({QStringLiteral("--manual-link"), QStringLiteral("--generate"), QStringLiteral("pages,reports=130"),
                        QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    backend.useAsApiBase();
    ScopedFakeStores stores;
    stores.signIn(backend.instanceId(), backend.token());
    // Builds a function of the page number, the form walk() expects. The page comes first in the
    // query, then the extra items, then the credentials. Both lambdas capture by value, as they
    // outlive this call.
    const auto direct = [](const char* path, QueryItems extra) {
        return [=](int page) {
            return APIService::toReplyMap(APIService::sendWithLogin([=](const LoginRecord& l) -> std::optional<HttpRequest> {
                return HttpRequest{"GET", *APIService::apiUrl({QString::fromLatin1(path)}, QueryItems{{"page", QString::number(page)}} + extra +
                                                              QueryItems{{"instanceId", l.instanceId}, {"tokenId", l.tokenId}}), {}, {}};
            }));
        };
    };

    const Walked conversations = walk([](int p) { return APIService::getConversations("all", p); }, "data", "customerPhone");
    // The generated conversations are added to the demo's own, which are counted from the file, so
    // a change of the demo data does not break this test.
    EXPECT_EQ(conversations.total, demoCount("conversations") + 60);
    EXPECT_EQ(conversations.rows.size(), conversations.total);
    // Exactly 60, so no conversation of the demo itself begins with this prefix. The search for a
    // generated row below relies on at least one being there.
    EXPECT_EQ(countWithPrefix(conversations.rows, "customerPhone", "+96650"), 60);
    // Newest first across the pages.
    for (qsizetype i = 1; i < conversations.rows.size(); ++i)
        EXPECT_GE(conversations.rows[i - 1][u"lastMessageAt"].toString(), conversations.rows[i][u"lastMessageAt"].toString()) << i;

    // A generated conversation's thread, made when first read, ends with its row's last message and
    // reads the same the second time.
    const QJsonValue row = *std::find_if(conversations.rows.begin(), conversations.rows.end(),
                                         [](const QJsonValue& r) { return r[u"customerPhone"].toString().startsWith(u"+96650"); });
    const ReplyMap thread = await(APIService::getConversationThread(row[u"customerPhone"].toString()));
    // More than one message, so the thread is a conversation and not just a copy of the row.
    ASSERT_GE(thread.value(u"data").toArray().size(), 2);
    const QJsonValue last = thread.value(u"data").toArray().last();
    // The thread is made after the list was served, so text, time and direction have to be taken
    // from the row and not invented anew.
    EXPECT_EQ(last[u"text"], row[u"lastMessage"]);
    EXPECT_EQ(last[u"at"], row[u"lastMessageAt"]);
    EXPECT_EQ(last[u"direction"], row[u"lastMessageDirection"]);
    EXPECT_EQ(await(APIService::getConversationThread(row[u"customerPhone"].toString())).value(u"data"), thread.value(u"data"));

    // More than 300 contacts at 100 a page need at least four pages, so the walk really crosses
    // page borders.
    const Walked contacts = walk(direct("all-contacts", {{"pageSize", "100"}}), "data", "username");
    EXPECT_EQ(contacts.total, demoCount("contacts") + 300);
    EXPECT_EQ(contacts.rows.size(), contacts.total);
    EXPECT_TRUE(contacts.distinct);
    // The total counts all the matches and not the 25 rows of the page: each of the 300 generated
    // contacts is found by this part of its number.
    EXPECT_EQ(await(direct("all-contacts", {{"pageSize", "25"}, {"strSearch", "9665"}})(1)).value(u"total").toInt(), 300);

    const Walked reports = walk(direct("message-reports", {{"pageSize", "25"}}), "data", "messageId");
    // The 130 comes from the command line above and not from the default of "pages".
    EXPECT_EQ(reports.total, demoCount("reports") + 130);
    EXPECT_TRUE(reports.distinct);
    QSet<QString> statuses, types;
    // The values are gathered over all pages, since a rare status need not be on the first one.
    for (const QJsonValue& r : reports.rows) {
        statuses.insert(r[u"status"].toString());
        types.insert(r[u"messageType"].toString());
    }
    for (const char* st : {"SENT", "DELIVERED", "READ", "ERROR", "FAILED", "UNDELIVERED", "PENDING"}) EXPECT_TRUE(statuses.contains(QLatin1String(st))) << st;
    // Compared as whole sets: a type that the console does not know would fail here, where the
    // loop above only asks that each listed status occurs.
    EXPECT_EQ(types, (QSet<QString>{"TEXT", "MEDIA", "DOCUMENT"}));

    // More than one page of knowledge items of each type, and of broadcast lists.
    for (const char* type : {"business_info", "product", "faq", "policy", "example_reply", "offer", "handoff_rule"}) {
        // The type is captured by value, and the walk finishes within this turn of the loop.
        const Walked items = walk([=](int p) { return APIService::listKnowledge(p, QLatin1String(type)); }, "items", "_id");
        EXPECT_GT(items.total, 50) << type;
        EXPECT_EQ(items.rows.size(), items.total) << type;
        EXPECT_TRUE(items.distinct) << type;
    }
    // Each of the seven types gets 55 generated items, 385 in all, on top of the demo's own.
    EXPECT_EQ(await(APIService::getKnowledgeSummary()).value(u"total").toInt(), demoCount("knowledge") + 7 * 55);
    const Walked lists = walk([](int p) { return APIService::listContactGroups(p); }, "data", "_id");
    EXPECT_EQ(lists.total, demoCount("broadcastLists") + 60);
    EXPECT_EQ(lists.rows.size(), lists.total);
    // The generated lists are numbered from 0 with five digits, so the first one can be asked for
    // by its id.
    EXPECT_EQ(await(APIService::getContactGroup("bl_gen_00000")).value(u"group")[u"members"].toArray().size(), 30);

    // Schedules of all five kinds over more than one page of ten.
    const Walked schedules = walk(direct("schedule-messages", {}), "data", "_id");
    // 25 more than the demo's own, which at ten a page makes at least three pages.
    EXPECT_EQ(schedules.total, demoCount("schedules") + 25);
    EXPECT_EQ(schedules.rows.size(), schedules.total);
    QSet<QString> kinds;
    for (const QJsonValue& r : schedules.rows) kinds.insert(r[u"recurrence"][u"type"].toString());
    // Exactly these five kinds, so both a missing one and an unknown one would fail.
    EXPECT_EQ(kinds, (QSet<QString>{"daily", "weekly", "monthly", "specific_days", "specific_date"}));

    // Every campaign status and pause reason the campaigns page tells apart.
    QSet<QString> campaignStates;
    // The status and the reason are joined with a colon, which makes a pause without a reason,
    // "paused:", a case of its own beside "paused:manual".
    for (const QJsonValue& c : await(APIService::listCampaigns()).value(u"campaigns").toArray())
        campaignStates.insert(c[u"status"].toString() + ":" + c[u"pauseReason"].toString());
    for (const char* st : {"queued:", "paused:breaker_reports", "paused:manual", "paused:session_not_connected", "paused:governor",
                           "paused:cold_daily_cap", "paused:", "paused:maintenance", "failed:", "cancelled:", "RUNNING:"})
        EXPECT_TRUE(campaignStates.contains(QLatin1String(st))) << st;
    // Running in small letters is accepted with any reason or none. It is tested apart from
    // "RUNNING:" in the list above, because the comparison tells capitals from small letters.
    EXPECT_TRUE(std::any_of(campaignStates.begin(), campaignStates.end(), [](const QString& s) { return s.startsWith(u"running:"); }));

    // The same seed gives the same records.
    DevBackend again({QStringLiteral("--manual-link"), QStringLiteral("--generate"), QStringLiteral("pages,reports=130"),
                      QStringLiteral("--seed"), QStringLiteral("7")});
    // The first backend is still running. The base address and the login are moved to the second,
    // while the rows gathered from the first are kept for comparison.
    ASSERT_TRUE(again.start()) << again.error().toStdString();
    again.useAsApiBase();
    stores.signIn(again.instanceId(), again.token());
    // The contacts are compared whole and in order, keys and values alike.
    EXPECT_EQ(walk(direct("all-contacts", {{"pageSize", "100"}}), "data", "username").rows, contacts.rows);
    // Times are counted back from each backend's start; the rest is the same.
    const auto people = [](const QJsonArray& rows) {
        // Takes only what the seed decides, the number, the name and the last message, and leaves
        // out the time, which would differ between two backends started at different moments.
        QStringList out;
        for (const QJsonValue& r : rows)
            out << r[u"customerPhone"].toString() + "|" + r[u"customerName"].toString() + "|" + r[u"lastMessage"].toString();
        return out;
    };
    // The lists keep their order, so this also shows that both backends sort the same
    // conversations alike.
    EXPECT_EQ(people(walk([](int p) { return APIService::getConversations("all", p); }, "data", "customerPhone").rows), people(conversations.rows));
}

} // namespace
