/*
 * Turns each operation on the company profile, knowledge base, AI test, webhook and Instagram
 * accounts into one HTTP request. A method picks the verb, lists the path segments, adds a query
 * or JSON body where needed, and returns the future that Endpoint gives it. The class keeps no
 * state, so calls need no order among themselves here.
 */
#include "api/ai_knowledge_endpoints.h"

#include "api/endpoint_calls.h"

namespace {
const QString kCompanyProfile = QStringLiteral("company-profile");
const QString kKnowledge = QStringLiteral("knowledge");
const QString kImages = QStringLiteral("images");
const QString kWebhook = QStringLiteral("webhook");
// Two elements because each is a path segment of its own; igDisconnect appends the account id as a
// third.
const QStringList kIgAccounts{QStringLiteral("ig"), QStringLiteral("accounts")};
} // namespace

QFuture<ReplyMap> AiKnowledgeEndpoints::getCompanyProfile() { return Endpoint::get({kCompanyProfile}); }

QFuture<ReplyMap> AiKnowledgeEndpoints::saveCompanyProfile(const OrderedJson& body)
{
    return Endpoint::json("PUT", {kCompanyProfile}, body);
}

QFuture<ReplyMap> AiKnowledgeEndpoints::getKnowledgeSummary()
{
    return Endpoint::get({kKnowledge, QStringLiteral("summary")});
}

QFuture<ReplyMap> AiKnowledgeEndpoints::listKnowledge(int page, const QString& type)
{
    // The page is not checked, and the size is fixed at 50: page 2 with type "faq" gives type=faq,
    // page=2, pageSize=50, in that order.
    QueryItems query;
    if (!type.isEmpty()) query.append({QStringLiteral("type"), type});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("pageSize"), QStringLiteral("50")});
    return Endpoint::get({kKnowledge}, query);
}

QFuture<ReplyMap> AiKnowledgeEndpoints::createKnowledgeItem(const OrderedJson& body)
{
    return Endpoint::json("POST", {kKnowledge}, body);
}

QFuture<ReplyMap> AiKnowledgeEndpoints::updateKnowledgeItem(const QString& id, const OrderedJson& body)
{
    return Endpoint::json("PUT", {kKnowledge, id}, body);
}

QFuture<ReplyMap> AiKnowledgeEndpoints::deleteKnowledgeItem(const QString& id)
{
    return Endpoint::bodiless("DELETE", {kKnowledge, id});
}

QFuture<ReplyMap> AiKnowledgeEndpoints::uploadKnowledgeImage(const QString& id, const QString& path)
{
    return Endpoint::upload({kKnowledge, id, kImages}, {}, {}, QStringLiteral("image"), path);
}

QFuture<ReplyMap> AiKnowledgeEndpoints::deleteKnowledgeImage(const QString& id, const QString& key)
{
    // The key travels in the body of the DELETE, so the path is the same one uploadKnowledgeImage
    // uses and names no single photo.
    return Endpoint::json("DELETE", {kKnowledge, id, kImages}, OrderedJson::object().insert(QStringLiteral("key"), key));
}

QFuture<ReplyMap> AiKnowledgeEndpoints::testAi(const QString& question)
{
    return Endpoint::json("POST", {QStringLiteral("ai"), QStringLiteral("test")},
                          OrderedJson::object().insert(QStringLiteral("q"), question));
}

QFuture<ReplyMap> AiKnowledgeEndpoints::getWebhookUrl() { return Endpoint::get({kWebhook}); }

QFuture<ReplyMap> AiKnowledgeEndpoints::setWebhookUrl(const std::optional<QString>& url)
{
    // The webhookUrl key is present in every request: std::nullopt and an empty string build the
    // same body, so a caller cannot tell the server one from the other.
    return Endpoint::json("POST", {kWebhook}, OrderedJson::object().insert(QStringLiteral("webhookUrl"), url.value_or(QString())));
}

QFuture<ReplyMap> AiKnowledgeEndpoints::igListAccounts() { return Endpoint::get(kIgAccounts); }

QFuture<ReplyMap> AiKnowledgeEndpoints::igDisconnect(const QString& accountId)
{
    // Builds a new list, leaving the shared kIgAccounts as it was for igListAccounts.
    return Endpoint::bodiless("DELETE", kIgAccounts + QStringList{accountId});
}
