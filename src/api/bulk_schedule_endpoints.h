#pragma once
// The operations behind the bulk send, the scheduled messages and the analytics page: the risk
// preview of a bulk send, the instance's WhatsApp groups, the upload of a scheduled message and the
// analytics summary of a period.
#include "api/api_transport.h"
#include "api/rows_result.h"
#include "model/file_attachment.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the upload of a scheduled message gave: accepted exactly when the backend answered 200;
// `unsent` says why the upload never left the console (no readable login, a file that cannot be
// read, a refused address), "" when it went out.
struct ScheduleUpload {
    bool accepted = false;
    QString unsent;
};

class BulkScheduleEndpoints {
public:
    // messageType is "DOCUMENT" when the send carries an attachment, else "TEXT". The caption is
    // sent only when given (an empty one too).
    static QFuture<ReplyMap> previewCampaign(const QStringList& numbers, const QString& messageType, const QString& message,
                                             bool hasMedia, const std::optional<QString>& caption = std::nullopt);

    // The first page of the instance's WhatsApp groups: the reply's "groupDetails" list; Nothing on a
    // refusal or a reply without groups; Failed on any failure.
    static QFuture<RowsResult> getGroups();

    // A file that cannot be read sends nothing, and the outcome says which file.
    static QFuture<ScheduleUpload> addScheduleMessage(const QString& recurrence, const QString& timezone, const QStringList& recipients,
                                            const QString& message, const QList<FileAttachment>& files, bool isGroupTab);

    // from and to are each sent only when not empty.
    static QFuture<ReplyMap> getAnalyticsSummary(const QString& from, const QString& to);
};
