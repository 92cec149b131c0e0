/*
 * Reads a delivery report page strictly and formats its timestamps and recipients for display.
 * ReportModel::fromJson reads the numbers and the message, then passes each element of the data
 * list to DataModel::fromJson. The first failure ends the read and returns nothing, so no partly
 * read page reaches the caller. The formatting functions work on the raw texts kept in the rows
 * and hand back the original text when a timestamp does not parse.
 */
#include "model/report_model.h"

#include "model/json_read.h"
#include "model/strict_read.h"

#include <QLocale>

namespace ReportRecords {

std::optional<DataModel> DataModel::fromJson(const QJsonObject& map, QString* error)
{
    DataModel row;
    // Each entry ties a member to its JSON keys in order of preference, so swapping two keys
    // changes which one wins when both are present. A new text field needs only a new entry here.
    const struct {
        QString DataModel::*field;
        QStringList keys;
    } fields[] = {
        {&DataModel::recipient, {QStringLiteral("recipient")}},
        {&DataModel::message, {QStringLiteral("message"), QStringLiteral("messageContent")}},
        {&DataModel::status, {QStringLiteral("status")}},
        {&DataModel::timestamp, {QStringLiteral("deliveryTimestamp"), QStringLiteral("createdAt")}},
        {&DataModel::messageType, {QStringLiteral("messageType")}},
        {&DataModel::messageId, {QStringLiteral("messageId")}},
        {&DataModel::errorMessage, {QStringLiteral("errorMessage"), QStringLiteral("errorDetails")}},
        {&DataModel::instanceId, {QStringLiteral("instanceId")}},
        {&DataModel::tokenId, {QStringLiteral("tokenId")}},
    };
    for (const auto& f : fields) {
        auto value = StrictRead::text(map, f.keys, error);
        if (!value) return std::nullopt;
        row.*(f.field) = std::move(*value);
    }
    return row;
}

std::optional<ReportModel> ReportModel::fromJson(const QJsonObject& map, QString* error)
{
    ReportModel page;
    const struct {
        qint64 ReportModel::*field;
        QString key;
    } numbers[] = {
        {&ReportModel::total, QStringLiteral("total")},
        {&ReportModel::page, QStringLiteral("page")},
        {&ReportModel::pageSize, QStringLiteral("pageSize")},
        {&ReportModel::result, QStringLiteral("result")},
    };
    for (const auto& n : numbers) {
        auto value = StrictRead::integer(map, n.key, 0, error);
        if (!value) return std::nullopt;
        page.*(n.field) = *value;
    }
    auto message = StrictRead::text(map, {QStringLiteral("message")}, error);
    if (!message) return std::nullopt;
    page.message = *message;

    // An absent or null list comes back as an empty one, so such a reply gives a page without
    // rows; only another kind of value fails.
    const auto rows = JsonRead::list(map.value(u"data"));
    if (!rows) {
        if (error) *error = QStringLiteral("“data” is not a list");
        return std::nullopt;
    }
    page.data.reserve(rows->size());
    for (const QJsonValue& element : *rows) {
        if (!element.isObject()) {
            if (error) *error = QStringLiteral("a report row is not an object");
            return std::nullopt;
        }
        // The same error pointer goes down to the row, so the caller gets the description of the
        // field that failed.
        auto row = DataModel::fromJson(element.toObject(), error);
        if (!row) return std::nullopt;
        page.data.append(std::move(*row));
    }
    return page;
}

QDateTime parseTimestamp(const QString& text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The second format is tried only after the first fails. If both fail, the invalid result is
    // what makes formatted() return the raw text.
    if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed;
}

namespace {

QString formatted(const QString& timestamp, const QString& pattern)
{
    const QDateTime parsed = parseTimestamp(timestamp);
    if (!parsed.isValid()) return timestamp;
    // QDateTime formats in its own offset, so the time reads as the timestamp wrote it.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(parsed, pattern);
}

} // namespace

QString dateLine(const QString& timestamp) { return formatted(timestamp, QStringLiteral("MMM d, yyyy")); }
QString timeLine(const QString& timestamp) { return formatted(timestamp, QStringLiteral("h:mm AP")); }
QString formatTimestamp(const QString& timestamp)
{
    return formatted(timestamp, QStringLiteral("MMM d, yyyy · h:mm AP"));
}

QString formatRecipient(const QString& recipient)
{
    // Counting code points instead of UTF-16 units makes an emoji outside the basic plane count as
    // one and keeps the cuts from splitting its surrogate pair. Ten points are returned whole; the
    // 13 letters "abcdefghijklm" become "abcde...klm".
    const QList<uint> points = recipient.toUcs4();
    if (points.size() <= 10) return recipient;
    // The cast relies on uint and char32_t both being 32 bits wide. More than 10 points are
    // certain here, so the first 5 and the last 3 cannot overlap.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 5) + QStringLiteral("...")
        + QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + points.size() - 3), 3);
}

} // namespace ReportRecords
