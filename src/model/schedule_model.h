#pragma once
// The scheduled messages as the backend's list brings them back: one page (ScheduleMessageModel),
// its rows (ScheduleDataModel) and a row's recurrence (ScheduleRecurrence), with the texts the
// scheduled-messages list shows for a row.
//
// The page is read strictly: every page key must be present, not null and of its kind, and a row
// key that is present must be of its kind, or the whole page fails with a description of what was
// wrong (shown to the operator after "Error: "; it never holds an address or a credential).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ScheduleRecurrence {
    std::optional<QString> type;  // "daily", "weekly", "monthly", "specific_days", "specific_date"
    std::optional<QString> time;  // "HH:mm"
    std::optional<QString> date;  // "yyyy-MM-dd"
    std::optional<QStringList> days;  // "1" (Monday) to "7", each element in its text form

    static std::optional<ScheduleRecurrence> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const ScheduleRecurrence&) const = default;
};

struct ScheduleDataModel {
    std::optional<ScheduleRecurrence> recurrence;
    std::optional<QStringList> messageTo;  // phone numbers or WhatsApp group ids
    std::optional<QString> timezone;
    std::optional<QString> message;
    std::optional<QString> createdAt;  // ISO 8601
    std::optional<QString> id;         // "_id"

    static std::optional<ScheduleDataModel> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const ScheduleDataModel&) const = default;

    // The recurrence kind with its first character upper-cased ("Weekly", "Specific_days"),
    // "One-time" without a kind, "" without a recurrence.
    QString formattedRecurrence() const;
    // "Monday, Wednesday • 09:30" (weekly), "1st • 08:00" (monthly), "2025-03-01 • 10:15" (others);
    // "" without a recurrence. A missing time or date is left out with its separator.
    QString formattedTime() const;
    // "No recipients", the one recipient itself, or "Clients".
    QString recipientsInfo() const;
    // "0 recipients", "1 recipient", "<n> members" up to 5, "<n> contacts" from 6.
    QString recipientsCount() const;
    // The message cut to 40 characters followed by "..." when longer; "No message" without one.
    QString tableMessage() const;
    QString shownMessage() const { return message.value_or(QStringLiteral("No message")); }

    // "Mar 5, 2025 • 9:07 AM" in the time's own offset (no conversion to local time); "N/A" when
    // absent, "Invalid date" when the text is no ISO 8601 time.
    static QString formattedDate(const std::optional<QString>& createdAt);
    static constexpr int kTableMessageLength = 40;
};

struct ScheduleMessageModel {
    int total = 0;
    int page = 0;
    int pageSize = 0;
    int result = 0;
    QString message;
    QList<ScheduleDataModel> data;

    static std::optional<ScheduleMessageModel> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const ScheduleMessageModel&) const = default;

    // ceil(total / 10): the backend's pages hold ten rows; a total of 0 gives 0.
    int pageCount() const;
    static constexpr int kRowsPerPage = 10;
};
