#pragma once
// The delivery report's records, read strictly: an absent or null key takes its default, a present
// key of another kind fails the read (and with it the page it came in), with a description for the
// operator that never holds the request address or the token.
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace ReportRecords {

// One report row. Every field is a text: the first of its keys that is present and not null.
struct DataModel {
    QString recipient;     // recipient
    QString message;       // message, then messageContent
    QString status;        // status
    QString timestamp;     // deliveryTimestamp, then createdAt (ISO 8601)
    QString messageType;   // messageType
    QString messageId;     // messageId
    QString errorMessage;  // errorMessage, then errorDetails
    QString instanceId;    // instanceId
    QString tokenId;       // tokenId: kept as received, never shown or logged

    static std::optional<DataModel> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const DataModel&) const = default;
};

// One page of the report. `total` must be a whole JSON number; `data` a list of objects.
struct ReportModel {
    qint64 total = 0;
    qint64 page = 0;
    qint64 pageSize = 0;
    qint64 result = 0;
    QString message;
    QList<DataModel> data;

    static std::optional<ReportModel> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const ReportModel&) const = default;
};

// A timestamp as ISO 8601, in the offset it carries (never converted to the local zone); invalid
// when it does not parse.
QDateTime parseTimestamp(const QString& text);
// The table's two date lines ("MMM d, yyyy" and "h:mm a", en_US); the raw text when it does not parse.
QString dateLine(const QString& timestamp);
QString timeLine(const QString& timestamp);
// The card's "MMM d, yyyy · h:mm a"; the raw text when it does not parse.
QString formatTimestamp(const QString& timestamp);
// The card's recipient: whole up to 10 characters, else its first 5, "..." and its last 3
// (cut at code-point boundaries).
QString formatRecipient(const QString& recipient);

} // namespace ReportRecords

using ReportRow = ReportRecords::DataModel;

// What the report's panel filters by. "All" (and no date) sends nothing.
struct ReportFilters {
    static inline const QString kAll = QStringLiteral("All");
    QDate start;
    QDate end;
    QString status = kAll;
    QString messageType = kAll;
    bool operator==(const ReportFilters&) const = default;
};
