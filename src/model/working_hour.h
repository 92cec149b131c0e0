#pragma once
// One weekday of the business's opening hours, as the company profile carries it in both directions.
#include "platform/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct WorkingHour {
    int day = 0;  // 0 = Sunday … 6 = Saturday
    bool isOpen = false;
    QString open = QStringLiteral("09:00");   // "HH:mm", 24-hour
    QString close = QStringLiteral("17:00");  // "HH:mm", 24-hour

    // A number is truncated (anything else gives day 0); only the JSON true opens the day; the times
    // are kept as text, their defaults standing in for absent or null.
    static WorkingHour fromJson(const QJsonObject& map);
    // day, isOpen, open, close in that order.
    OrderedJson toJson() const;

    struct Changes {
        std::optional<bool> isOpen;
        std::optional<QString> open;
        std::optional<QString> close;
    };
    // A copy with the given fields changed; the day is kept.
    WorkingHour copyWith(const Changes& changes) const;

    bool operator==(const WorkingHour&) const = default;
};
