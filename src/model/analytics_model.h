#pragma once
// The analytics summary the backend computes for a period: totals, the success rate, one row per day
// and one per hour, and the busiest hour. The readers never fail: a missing key, a value of another
// kind, or a number that is not finite reads as the field's default (0, "", "UTC", none). Counts may
// come as numbers or as texts of digits ("12"); a text with a fraction ("12.5") reads as 0.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct AnalyticsTotals {
    qint64 total = 0;
    qint64 sent = 0;
    qint64 failed = 0;
    qint64 pending = 0;
    double successRate = 0;  // a percentage, nominally 0 to 100

    static AnalyticsTotals fromJson(const QJsonObject& map);
    bool operator==(const AnalyticsTotals&) const = default;
};

struct AnalyticsDaily {
    QString date;  // YYYY-MM-DD as the backend writes it; "" when absent
    qint64 total = 0;
    // The day's split, when the row carries one ("sent" or "failed"; the other then reads as 0).
    qint64 sent = 0;
    qint64 failed = 0;
    bool split = false;

    static AnalyticsDaily fromJson(const QJsonObject& map);
    bool operator==(const AnalyticsDaily&) const = default;
};

struct AnalyticsHourly {
    qint64 hour = 0;  // 0 to 23 from a sound backend
    qint64 total = 0;

    static AnalyticsHourly fromJson(const QJsonObject& map);
    bool operator==(const AnalyticsHourly&) const = default;
};

struct AnalyticsSummary {
    QString from;
    QString to;
    QString tz = QStringLiteral("UTC");
    AnalyticsTotals totals;
    QList<AnalyticsDaily> daily;    // in the order received; entries that are not objects are left out
    QList<AnalyticsHourly> hourly;  // likewise
    std::optional<qint64> peakHour;

    // The whole reply map: "range", "totals", "daily", "hourly", "peakHour".
    static AnalyticsSummary fromJson(const QJsonObject& map);
    // What a failed load shows: "UTC", every figure 0, no rows, no peak hour.
    static AnalyticsSummary empty() { return {}; }

    bool operator==(const AnalyticsSummary&) const = default;

    // The largest hourly total, at least 1 (the divisor of the bar heights).
    qint64 maxHourly() const;
};

namespace AnalyticsRead {
// A count: an integral number as it is, another number truncated toward zero, anything else read
// from its text form as a decimal integer (absent reads as 0); 0 when that fails.
qint64 asInt(const QJsonValue& value);
// A number: a number as it is, anything else read from its text form as a decimal number; 0 when
// that fails or the number is not finite.
double asDouble(const QJsonValue& value);
} // namespace AnalyticsRead
