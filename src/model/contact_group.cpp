/*
 * Reads one group from its JSON object, taking the member count from the member list or, without
 * one, from the stored count.
 */
#include "model/contact_group.h"

#include "model/json_read.h"

#include <QJsonArray>
#include <cmath>

ContactGroup ContactGroup::fromJson(const QJsonObject& map)
{
    using namespace JsonRead;
    ContactGroup g;
    const QJsonValue groupId = map.value(u"groupId");
    // An empty "groupId" still wins; "_id" counts only when "groupId" is missing or null.
    g.id = !isAbsent(groupId) ? textForm(groupId) : text(map, u"_id");
    g.name = text(map, u"name");
    g.description = text(map, u"description");
    // A member list, when there is one, is the truth; "members" of another kind is simply not one.
    const QJsonValue members = map.value(u"members");
    if (members.isArray()) {
        for (const QJsonValue& m : members.toArray()) g.members << textForm(m);
        g.memberCount = int(g.members.size());
        return g;
    }
    const QJsonValue count = map.value(u"memberCount");
    // 12.0 and "12" both give 12, while 12.5 becomes the text "12.5", fails to parse and gives 0.
    if (count.isDouble() && count.toDouble() == std::trunc(count.toDouble()))
        g.memberCount = truncatedInteger(count);
    else if (!isAbsent(count))
        g.memberCount = parseInteger(textForm(count)).value_or(0);
    return g;
}
