/*
 * Builds the requests for the bulk-send preview, the group list, the scheduled upload and the
 * analytics summary, and reduces their replies to what the pages need. The preview and the summary
 * go through the Endpoint helpers and give reply maps. The group list and the upload place the
 * login's instance id and token themselves, so they build their request inside a sendWithLogin
 * callback and then map the outcome to their own result type.
 */
#include "api/bulk_schedule_endpoints.h"

#include "api/endpoint_calls.h"
#include "platform/future_utils.h"

#include <QJsonObject>

// messageType and hasMedia are sent just as given, so the caller must keep the two in step.
QFuture<ReplyMap> BulkScheduleEndpoints::previewCampaign(const QStringList& numbers, const QString& messageType,
                                                         const QString& message, bool hasMedia,
                                                         const std::optional<QString>& caption)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("numbers"), OrderedJson(numbers))
        .insert(QStringLiteral("messageType"), messageType)
        .insert(QStringLiteral("message"), message);
    if (caption) body.insert(QStringLiteral("caption"), *caption);
    body.insert(QStringLiteral("hasMedia"), hasMedia);
    return Endpoint::json("POST", {QStringLiteral("campaigns"), QStringLiteral("preview")}, body);
}

QFuture<RowsResult> BulkScheduleEndpoints::getGroups()
{
    auto response = ApiTransport::sendWithLogin([](const LoginRecord& login) -> std::optional<HttpRequest> {
        // This endpoint takes the token after the paging parameters.
        return Endpoint::jsonHeaderGet(ApiTransport::apiUrl({login.instanceId, QStringLiteral("groups")},
                                                            {{QStringLiteral("pageSize"), QStringLiteral("100")},
                                                             {QStringLiteral("page"), QStringLiteral("1")},
                                                             {QStringLiteral("token"), login.tokenId}}));
    });
    return cc::mapFuture(response, [](SendOutcome sent) {
        const std::optional<HttpResponse>& r = sent.response;
        // Covers a missing login and a refused address as well as a request that got no answer;
        // the reason in sent.unsent is not passed on.
        if (!r) return RowsResult::failed();
        if (r->status != 200) return RowsResult::nothing();
        const auto body = ApiTransport::parseBody(*r);
        if (!body || !body->isObject()) return RowsResult::failed();
        const QJsonValue groups = body->toObject().value(u"groupDetails");
        // An empty array gives a result of zero rows, which is distinct from the Nothing given for
        // a missing or null list.
        if (groups.isArray()) return RowsResult::ofRows(groups.toArray());
        if (groups.isUndefined() || groups.isNull()) return RowsResult::nothing();
        return RowsResult::failed();
    });
}

QFuture<ScheduleUpload> BulkScheduleEndpoints::addScheduleMessage(const QString& recurrence, const QString& timezone,
                                                        const QStringList& recipients, const QString& message,
                                                        const QList<FileAttachment>& files, bool isGroupTab)
{
    // The builder runs once the login record has been read, which may be after this method has
    // returned, so it captures copies of the arguments.
    auto response = ApiTransport::sendWithLogin([=](const LoginRecord& login) -> BuiltRequest {
        const auto url = ApiTransport::apiUrl({QStringLiteral("schedule-message")});
        if (!url) return std::nullopt;
        MultipartBody body;
        // Recipients are numbered from 0: two of them become messageTo[0] and messageTo[1].
        for (qsizetype i = 0; i < recipients.size(); ++i)
            body.addField(QStringLiteral("messageTo[%1]").arg(i), recipients[i]);
        body.addField(QStringLiteral("instanceId"), login.instanceId);
        body.addField(QStringLiteral("token"), login.tokenId);
        body.addField(QStringLiteral("recurrence"), recurrence);
        body.addField(QStringLiteral("timezone"), timezone);
        body.addField(QStringLiteral("message"), message);
        body.addField(QStringLiteral("messageType"), isGroupTab ? QStringLiteral("G") : QStringLiteral("M"));
        // The file parts below all share the name "docs", so only their order ties them to these
        // numbered captions. Both loops must walk the files in the same order: captions[1] belongs
        // to the second file.
        for (qsizetype i = 0; i < files.size(); ++i)
            body.addField(QStringLiteral("captions[%1]").arg(i), files[i].caption);
        // The first unreadable file drops the whole request, including files already added, so a
        // message never goes out with part of its attachments.
        for (const FileAttachment& f : files)
            if (!Endpoint::addFile(body, QStringLiteral("docs"), f.file.filePath()))
                return BuiltRequest::refused(ApiTransport::unreadableFileText(f.file.filePath()));
        return Endpoint::multipartPost(*url, body);
    });
    return cc::mapFuture(response, [](SendOutcome sent) {
        // With accepted false and unsent empty, the upload went out and either got no answer or a
        // status other than 200; even 201 counts as not accepted.
        return ScheduleUpload{sent.response && sent.response->status == 200, sent.unsent};
    });
}

QFuture<ReplyMap> BulkScheduleEndpoints::getAnalyticsSummary(const QString& from, const QString& to)
{
    QueryItems query;
    // The two ends are independent: a period may be open on either side, and with both empty no
    // period is sent.
    if (!from.isEmpty()) query.append({QStringLiteral("from"), from});
    if (!to.isEmpty()) query.append({QStringLiteral("to"), to});
    return Endpoint::get({QStringLiteral("analytics"), QStringLiteral("summary")}, query);
}
