#pragma once
// The operations behind the screens that steer the AI assistant: the business profile with the AI
// switches, the knowledge base and its product photos, the AI test, the incoming-message webhook
// and the connected Instagram accounts. Every one yields a reply map. Bodies that a caller builds
// are sent exactly as passed, keys in their order.
#include "api/api_transport.h"

#include <QFuture>
#include <QString>
#include <optional>

class AiKnowledgeEndpoints {
public:
    static QFuture<ReplyMap> getCompanyProfile();
    // The whole profile, or one AI switch ("aiEnabled"; "autoReplyEnabled" with or without
    // "acknowledgeAutoReply").
    static QFuture<ReplyMap> saveCompanyProfile(const OrderedJson& body);

    static QFuture<ReplyMap> getKnowledgeSummary();
    // page from 1; the type is left out of the query when empty.
    static QFuture<ReplyMap> listKnowledge(int page, const QString& type);
    static QFuture<ReplyMap> createKnowledgeItem(const OrderedJson& body);
    static QFuture<ReplyMap> updateKnowledgeItem(const QString& id, const OrderedJson& body);
    static QFuture<ReplyMap> deleteKnowledgeItem(const QString& id);
    // One photo per call; a file that cannot be read sends nothing. _status 503: photos unavailable.
    static QFuture<ReplyMap> uploadKnowledgeImage(const QString& id, const QString& path);
    static QFuture<ReplyMap> deleteKnowledgeImage(const QString& id, const QString& key);

    static QFuture<ReplyMap> testAi(const QString& question);

    static QFuture<ReplyMap> getWebhookUrl();
    // No URL clears the webhook (sent as "").
    static QFuture<ReplyMap> setWebhookUrl(const std::optional<QString>& url = std::nullopt);

    // _status 404: the Instagram feature is off for this account.
    static QFuture<ReplyMap> igListAccounts();
    static QFuture<ReplyMap> igDisconnect(const QString& accountId);
};
