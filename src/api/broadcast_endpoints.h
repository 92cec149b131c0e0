#pragma once
// The operations behind the broadcast lists and the campaigns, the contact picker's reputation bands,
// and the fetch of the business's contacts from the backend. All yield a reply map except
// getContacts, which yields rows.
#include "api/api_transport.h"
#include "api/rows_result.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

class BroadcastEndpoints {
public:
    // page from 1
    static QFuture<ReplyMap> listContactGroups(int page);
    static QFuture<ReplyMap> getContactGroup(const QString& id);
    // numbers: one phone number per line; the key is sent only when given.
    static QFuture<ReplyMap> createContactGroup(const QString& name, const QString& description,
                                                const std::optional<QString>& numbers = std::nullopt);
    static QFuture<ReplyMap> updateContactGroup(const QString& id, const QString& name, const QString& description);
    static QFuture<ReplyMap> deleteContactGroup(const QString& id);
    static QFuture<ReplyMap> addGroupMembers(const QString& id, const QString& numbers);
    static QFuture<ReplyMap> removeGroupMembers(const QString& id, const QStringList& phones);
    static QFuture<ReplyMap> sendToContactGroup(const QString& id, const QString& message);
    // A file that cannot be read sends nothing and gives the network-error map.
    static QFuture<ReplyMap> sendMediaToContactGroup(const QString& id, const QString& path, const QString& caption);

    // _status 404: campaigns are not enabled for this account.
    static QFuture<ReplyMap> listCampaigns();
    // action is "pause", "resume" or "cancel"; any other sends nothing and gives the network-error map.
    static QFuture<ReplyMap> campaignAction(const QString& id, const QString& action);

    static QFuture<ReplyMap> reputationBands(const QStringList& phones);

    // Up to 2000 contact rows, fetched page by page. A refusal gives the rows gathered before it
    // (nothing when there are none); any other failure gives Failed.
    static QFuture<RowsResult> getContacts();

    static constexpr int kContactsTarget = 2000;
    static constexpr int kContactsMaxPage = 100;
};
