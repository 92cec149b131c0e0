/*
 * Builds the inbox requests as InstanceCall values and hands them to ApiTransport, which answers
 * with futures. Small helpers make the path, query and JSON body, so a WhatsApp call and its
 * Instagram counterpart differ in the path and otherwise match. The two sends that return a
 * SendResult map the raw outcome themselves, because they must tell the reply's text apart from
 * its status. The avatar part keeps one process-wide pair of instance id and token: it has to be
 * primed or held before igAvatarUrl gives an address, and a change count settles the race between
 * a slow read and a newer change.
 */
#include "api/conversation_endpoints.h"

#include "api/endpoint_calls.h"
#include "platform/future_utils.h"

#include <QJsonDocument>
#include <chrono>

namespace {

const QString kConversations = QStringLiteral("conversations");
const QString kIg = QStringLiteral("ig");

// Leaves the json member at its default; calls that need a body get it afterwards, through
// withJson or by setting it directly.
InstanceCall call(const QByteArray& method, QStringList path, QueryItems query = {})
{
    InstanceCall c;
    c.method = method;
    c.path = std::move(path);
    c.query = std::move(query);
    return c;
}

// An empty tail is dropped, so waPath("123") gives conversations, 123 and waPath("123", "read")
// gives conversations, 123, read. An empty phone is not dropped: it stays in the list as an empty
// segment, which the transport can then refuse instead of addressing a shorter path.
QStringList waPath(const QString& phone, const QString& tail = QString())
{
    QStringList p{kConversations, phone};
    if (!tail.isEmpty()) p << tail;
    return p;
}

// Puts "ig" in front of the WhatsApp shape, so id 77 with tail "thread" becomes ig, conversations,
// 77, thread. A change to waPath therefore changes the Instagram paths too.
QStringList igPath(const QString& id, const QString& tail = QString())
{
    return QStringList{kIg} + waPath(id, tail);
}

OrderedJson modeBody(const QString& mode) { return OrderedJson::object().insert(QStringLiteral("mode"), mode); }

OrderedJson resolveBody(const QString& action, const QString& aiRequestId, const std::optional<QString>& finalText)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("action"), action).insert(QStringLiteral("aiRequestId"), aiRequestId);
    // Absent and empty differ here: without a value the key is left out, while a given empty text
    // is sent as "finalText": "".
    if (finalText) body.insert(QStringLiteral("finalText"), *finalText);
    return body;
}

InstanceCall withJson(InstanceCall c, OrderedJson body)
{
    c.json = std::move(body);
    return c;
}

// The reply body's "message" when it is a text.
std::optional<QString> bodyMessage(const HttpResponse& response)
{
    // The status is not looked at, so the message of a refusal is returned just like that of a
    // success; callers judge the status separately.
    const auto body = ApiTransport::parseBody(response);
    if (!body || !body->isObject()) return std::nullopt;
    // A missing key yields an undefined value, which is not a string, so it ends in the same empty
    // result as a message of another type.
    const QJsonValue m = body->toObject().value(u"message");
    if (!m.isString()) return std::nullopt;
    return m.toString();
}

// The pair that avatar addresses use; both empty until primed. Every change of the stored record
// bumps the change count, so a read of the record that started before the change is not cached.
struct IgPair {
    QString instanceId;
    QString token;
    quint64 changes = 0;
};
IgPair& igPair()
{
    // Built on the first call and kept until the program ends; prime, hold, forget and igAvatarUrl
    // all work on this one object.
    static IgPair pair;
    return pair;
}

} // namespace

namespace {
// Shared by both page readers below so that they ask for exactly the same rows and differ only in
// how the reply is decoded.
InstanceCall conversationsPage(const QString& filter, int page)
{
    return call("GET", {kConversations},
                {{QStringLiteral("page"), QString::number(page)},
                 {QStringLiteral("pageSize"), QStringLiteral("25")},
                 {QStringLiteral("filter"), filter}});
}
} // namespace

QFuture<ReplyMap> ConversationEndpoints::getConversations(const QString& filter, int page)
{
    return ApiTransport::callInstance(conversationsPage(filter, page));
}

QFuture<ListedReply> ConversationEndpoints::getConversationRows(const QString& filter, int page, ListReader rows)
{
    return ApiTransport::toListedReply(ApiTransport::sendInstance(conversationsPage(filter, page)),
                                       QStringLiteral("data"), std::move(rows));
}

// The phones travel as one comma-joined query value, for example "111,222". The limit on their
// number is not enforced here, so the caller has to split longer lists.
QFuture<ReplyMap> ConversationEndpoints::getAvatars(const QStringList& phones)
{
    return ApiTransport::callInstance(
        call("GET", {QStringLiteral("avatars")}, {{QStringLiteral("phones"), phones.join(u',')}}));
}

QFuture<ReplyMap> ConversationEndpoints::getConversationThread(const QString& phone)
{
    return ApiTransport::callInstance(
        call("GET", waPath(phone, QStringLiteral("thread")), {{QStringLiteral("limit"), QStringLiteral("50")}}));
}

QFuture<ReplyMap> ConversationEndpoints::igGetConversationThread(const QString& conversationId)
{
    return ApiTransport::callInstance(
        call("GET", igPath(conversationId, QStringLiteral("thread")), {{QStringLiteral("limit"), QStringLiteral("50")}}));
}

QFuture<ReplyMap> ConversationEndpoints::markConversationRead(const QString& phone)
{
    return ApiTransport::callInstance(call("POST", waPath(phone, QStringLiteral("read"))));
}

QFuture<ReplyMap> ConversationEndpoints::igMarkConversationRead(const QString& conversationId)
{
    return ApiTransport::callInstance(call("POST", igPath(conversationId, QStringLiteral("read"))));
}

QFuture<ReplyMap> ConversationEndpoints::deleteConversation(const QString& phone)
{
    // An empty phone is refused by the transport: the collection itself is never addressed.
    return ApiTransport::callInstance(call("DELETE", waPath(phone)));
}

QFuture<ReplyMap> ConversationEndpoints::igDeleteConversation(const QString& conversationId)
{
    return ApiTransport::callInstance(call("DELETE", igPath(conversationId)));
}

QFuture<ReplyMap> ConversationEndpoints::setConversationMode(const QString& phone, const QString& mode)
{
    return ApiTransport::callInstance(withJson(call("PUT", waPath(phone, QStringLiteral("mode"))), modeBody(mode)));
}

QFuture<ReplyMap> ConversationEndpoints::setIgConversationMode(const QString& conversationId, const QString& mode)
{
    return ApiTransport::callInstance(
        withJson(call("PUT", igPath(conversationId, QStringLiteral("mode"))), modeBody(mode)));
}

QFuture<ReplyMap> ConversationEndpoints::resolveSuggestion(const QString& phone, const QString& action,
                                                           const QString& aiRequestId,
                                                           const std::optional<QString>& finalText)
{
    // waPath takes a single tail, so the last segment is appended to the list it returns:
    // conversations, phone, suggestion, resolve.
    return ApiTransport::callInstance(withJson(call("POST", waPath(phone, QStringLiteral("suggestion")) << QStringLiteral("resolve")),
                                               resolveBody(action, aiRequestId, finalText)));
}

QFuture<ReplyMap> ConversationEndpoints::igResolveSuggestion(const QString& conversationId, const QString& action,
                                                             const QString& aiRequestId,
                                                             const std::optional<QString>& finalText)
{
    return ApiTransport::callInstance(
        withJson(call("POST", igPath(conversationId, QStringLiteral("suggestion")) << QStringLiteral("resolve")),
                 resolveBody(action, aiRequestId, finalText)));
}

QFuture<ReplyMap> ConversationEndpoints::regenerateSuggestion(const QString& phone)
{
    return ApiTransport::callInstance(
        call("POST", waPath(phone, QStringLiteral("suggestion")) << QStringLiteral("regenerate")));
}

// The key is made anew on each call, so calling this twice with the same text sends two different
// keys, and the backend is given two separate replies rather than a repeat of one.
QFuture<ReplyMap> ConversationEndpoints::igReply(const QString& conversationId, const QString& text)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("text"), text).insert(QStringLiteral("idempotencyKey"), idempotencyKey(text));
    return ApiTransport::callInstance(withJson(call("POST", igPath(conversationId, QStringLiteral("reply"))), body));
}

QString ConversationEndpoints::idempotencyKey(const QString& text)
{
    using namespace std::chrono;
    static qint64 last = 0;
    qint64 now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // The clock can stand still between two calls or be set back. If the last key used 1000 and
    // the clock now says 1000 or 990, this key takes 1001, which keeps the times strictly
    // increasing within one run.
    if (now <= last) now = last + 1;
    last = now;
    // FNV-1a over the UTF-16 code units: deterministic across runs, unlike a seeded hash.
    quint32 hash = 2166136261u;
    for (const QChar ch : text) {
        hash ^= ch.unicode();
        hash *= 16777619u;
    }
    // The mask clears the top bit so that the number fits 31 bits. For an empty text the loop does
    // not run, and the start value 2166136261 is printed as 18652613.
    return QStringLiteral("app-%1-%2").arg(now).arg(hash & 0x7fffffffu);
}

// The recipients go out twice: joined as given in the "to" parameter, and split into an array
// under "numbers" in the body. Splitting "1,,2" gives three entries, the middle one empty.
QFuture<ConversationEndpoints::SendResult> ConversationEndpoints::sendMessageResult(const QString& recipients,
                                                                                     const QString& message,
                                                                                     SendOptions options)
{
    InstanceCall c = call("POST",
                          {QStringLiteral("messages"), options.isGroupTab ? QStringLiteral("group") : QStringLiteral("chat")},
                          {{QStringLiteral("to"), recipients},
                           {QStringLiteral("priority"), QStringLiteral("10")},
                           {QStringLiteral("interval"), QString::number(options.intervalTime)}});
    // Pieces are kept as typed: no trimming, and an empty piece stays.
    c.json = OrderedJson::object()
                 .insert(QStringLiteral("numbers"), OrderedJson(recipients.split(u',')))
                 .insert(QStringLiteral("message"), message);
    // Copied out because the mapping runs when the reply arrives, after the options parameter has
    // gone.
    const bool group = options.isGroupTab;
    return cc::mapFuture(ApiTransport::sendInstance(c), [group](SendOutcome sent) -> SendResult {
        const std::optional<HttpResponse>& r = sent.response;
        // Nothing went out: the reason, not a failure that reads like the backend's.
        if (!r) return {sent.unsent.isEmpty() ? kSendFailed : sent.unsent, false};
        // Acceptance comes from the status alone and is fixed before the body is read, so an
        // unreadable body with status 200 gives the text kSendFailed together with accepted =
        // true.
        const bool accepted = r->status >= 200 && r->status <= 299;
        const auto body = ApiTransport::parseBody(*r);
        if (!body) return {kSendFailed, accepted};
        // A group send answered with exactly 200 gets this fixed text, whatever message the body
        // holds. A 201, or any chat send, falls through to the body's own message.
        if (r->status == 200 && group) return {QStringLiteral("Message Sent"), accepted};
        const QJsonValue m = body->isObject() ? body->toObject().value(u"message") : QJsonValue();
        return {m.isString() ? m.toString() : kSendFailed, accepted};
    });
}

QFuture<QString> ConversationEndpoints::sendMessage(const QString& recipients, const QString& message,
                                                    SendOptions options)
{
    // Drops the accepted flag, so only the text is left to callers of this form.
    return cc::mapFuture(sendMessageResult(recipients, message, options), [](SendResult r) { return r.text; });
}

QFuture<QString> ConversationEndpoints::sendMessageAttachment(const QString& recipients, const QString& caption,
                                                              const QString& filePath, int interval, bool isGroupTab)
{
    return cc::mapFuture(sendMessageAttachmentResult(recipients, caption, filePath, interval, isGroupTab),
                         [](SendResult r) { return r.text; });
}

// Here the recipients stay one comma-joined form field, unlike the JSON array of the text send.
// The caption has its own field and "message" is sent empty.
QFuture<ConversationEndpoints::SendResult> ConversationEndpoints::sendMessageAttachmentResult(
    const QString& recipients, const QString& caption, const QString& filePath, int interval, bool isGroupTab)
{
    InstanceCall c = call("POST",
                          isGroupTab ? QStringList{QStringLiteral("messages"), QStringLiteral("group"), QStringLiteral("document")}
                                     : QStringList{QStringLiteral("messages"), QStringLiteral("document")},
                          {{QStringLiteral("interval"), QString::number(interval)}});
    // The request is built inside the callback because its address depends on the login record.
    // The arguments are captured by value, since they are used after this method may have
    // returned.
    auto response = ApiTransport::sendWithLogin([c, recipients, caption, filePath](const LoginRecord& login) -> BuiltRequest {
        // Only the address is taken from this request; multipartPost below makes the one that is
        // sent, with the form's own content type.
        auto req = ApiTransport::instanceRequest(login, c);
        if (!req) return std::nullopt;
        MultipartBody form;
        form.addField(QStringLiteral("numbers"), recipients);
        form.addField(QStringLiteral("message"), QString());
        form.addField(QStringLiteral("caption"), caption);
        if (!Endpoint::addFile(form, QStringLiteral("file"), filePath))
            return BuiltRequest::refused(ApiTransport::unreadableFileText(filePath));
        return Endpoint::multipartPost(req->url, form);
    });
    return cc::mapFuture(response, [](SendOutcome sent) -> SendResult {
        const std::optional<HttpResponse>& r = sent.response;
        if (!r) return {sent.unsent.isEmpty() ? kAttachmentFailed : sent.unsent, false};
        // A reply without a message text gives kAttachmentFailed even for a status in the 200s, so
        // accepted is the value that tells success.
        return {bodyMessage(*r).value_or(kAttachmentFailed), r->status >= 200 && r->status <= 299};
    });
}

QFuture<void> ConversationEndpoints::primeIgCredentials()
{
    cc::Deferred<void> d;
    // Until the record has been read, addresses keep using the pair already held.
    const quint64 changes = igPair().changes;
    cc::onResult(SharedService::loginDetails(), [d, changes](std::optional<LoginRecord> login) {
        if (login && changes == igPair().changes) {
            igPair().instanceId = login->instanceId;
            igPair().token = login->tokenId;
        }
        // Resolved in every case, also when nothing was cached, so waiting callers continue;
        // completion does not mean that a pair is present.
        d.resolve();
    });
    return d.future();
}

void ConversationEndpoints::holdIgCredentials(const LoginRecord& login)
{
    IgPair& pair = igPair();
    // The right side is built in full before it is assigned, so the old count is still there to be
    // raised by one.
    pair = {login.instanceId, login.tokenId, pair.changes + 1};
}

void ConversationEndpoints::forgetIgCredentials()
{
    IgPair& pair = igPair();
    // The count must go up here as well: otherwise a read begun before logging out could put the
    // old pair back.
    pair = {QString(), QString(), pair.changes + 1};
}

QString ConversationEndpoints::igAvatarUrl(const QString& avatarRef)
{
    const IgPair& pair = igPair();
    // Both halves are needed, the id as a path segment and the token as a parameter.
    if (pair.instanceId.isEmpty() || pair.token.isEmpty()) return QString();
    const auto url = ApiTransport::apiUrl({pair.instanceId, kIg, QStringLiteral("avatar")},
                                          {{QStringLiteral("ref"), avatarRef}, {QStringLiteral("token"), pair.token}});
    // The encoded form keeps reserved characters in the reference or token percent-encoded in the
    // returned text. An address that cannot be built also gives "".
    return url ? QString::fromUtf8(url->toEncoded()) : QString();
}
