/*
 * Carries one day's opening hours from JSON to a record and back, with copyWith making edited
 * copies so that the original stays unchanged.
 */
#include "model/working_hour.h"

#include "model/json_read.h"

WorkingHour WorkingHour::fromJson(const QJsonObject& map)
{
    WorkingHour h;
    h.day = JsonRead::integer(map, u"day", 0);
    h.isOpen = JsonRead::isTrue(map, u"isOpen");
    // The record's own initial value is passed as the default, so the fallback times are set in
    // one place, the struct.
    h.open = JsonRead::text(map, u"open", h.open);
    h.close = JsonRead::text(map, u"close", h.close);
    return h;
}

OrderedJson WorkingHour::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("day"), day);
    out.insert(QStringLiteral("isOpen"), isOpen);
    out.insert(QStringLiteral("open"), open);
    out.insert(QStringLiteral("close"), close);
    return out;
}

WorkingHour WorkingHour::copyWith(const Changes& changes) const
{
    WorkingHour copy = *this;
    if (changes.isOpen) copy.isOpen = *changes.isOpen;
    if (changes.open) copy.open = *changes.open;
    if (changes.close) copy.close = *changes.close;
    return copy;
}
