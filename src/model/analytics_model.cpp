/*
 * Turns the backend's decoded reply into plain value records, working from the outside in. The
 * summary reader picks out the range, the totals and the two lists, and hands each nested object
 * to the reader of its own type. Every figure passes through the same two number readers, so an
 * odd value costs one field and not the whole reply.
 */
#include "model/analytics_model.h"

#include "model/json_read.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace AnalyticsRead {
qint64 asInt(const QJsonValue& value) { return JsonRead::integerOf(value); }
double asDouble(const QJsonValue& value) { return JsonRead::realOf(value); }
} // namespace AnalyticsRead

using AnalyticsRead::asDouble;
using AnalyticsRead::asInt;

AnalyticsTotals AnalyticsTotals::fromJson(const QJsonObject& map)
{
    AnalyticsTotals t;
    t.total = asInt(map.value(u"total"));
    t.sent = asInt(map.value(u"sent"));
    t.failed = asInt(map.value(u"failed"));
    t.pending = asInt(map.value(u"pending"));
    t.successRate = asDouble(map.value(u"successRate"));
    return t;
}

AnalyticsDaily AnalyticsDaily::fromJson(const QJsonObject& map)
{
    // Kept as a flag because the counts alone cannot tell: {"total": 5} and {"total": 5, "sent":
    // 0} both end with sent 0, but only the second carries a split.
    const bool split = !JsonRead::isAbsent(map.value(u"sent")) || !JsonRead::isAbsent(map.value(u"failed"));
    return {JsonRead::text(map, u"date"), asInt(map.value(u"total")), asInt(map.value(u"sent")),
            asInt(map.value(u"failed")), split};
}

AnalyticsHourly AnalyticsHourly::fromJson(const QJsonObject& map)
{
    return {asInt(map.value(u"hour")), asInt(map.value(u"total"))};
}

AnalyticsSummary AnalyticsSummary::fromJson(const QJsonObject& map)
{
    AnalyticsSummary s;
    if (const auto range = JsonRead::object(map, u"range")) {
        s.from = JsonRead::text(*range, u"from");
        s.to = JsonRead::text(*range, u"to");
        s.tz = JsonRead::text(*range, u"tz", s.tz);
    }
    if (const auto totals = JsonRead::object(map, u"totals")) s.totals = AnalyticsTotals::fromJson(*totals);
    // A list entry that is not an object is left out rather than failing a reply that otherwise reads.
    const QJsonValue daily = map.value(u"daily");
    if (daily.isArray()) s.daily = JsonRead::readElements<AnalyticsDaily>(daily.toArray());
    const QJsonValue hourly = map.value(u"hourly");
    if (hourly.isArray()) s.hourly = JsonRead::readElements<AnalyticsHourly>(hourly.toArray());
    const QJsonValue peak = map.value(u"peakHour");
    // Stricter than the counts: an unreadable value would come out of asInt as 0, which is a real
    // hour (midnight), so anything but a finite number leaves no peak hour.
    if (peak.isDouble() && std::isfinite(peak.toDouble())) s.peakHour = asInt(peak);
    return s;
}

qint64 AnalyticsSummary::maxHourly() const
{
    // Starting from 1 keeps the divisor above zero with no rows or all-zero rows; totals 3, 8, 5
    // give 8.
    qint64 most = 1;
    for (const AnalyticsHourly& h : hourly) most = std::max(most, h.total);
    return most;
}
