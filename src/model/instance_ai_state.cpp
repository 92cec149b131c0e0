#include "model/instance_ai_state.h"

#include "model/json_read.h"

InstanceAiState InstanceAiState::fromJson(const QJsonObject& map)
{
    InstanceAiState s;
    // Only an explicit false switches the assistant off.
    s.enabled = map.value(u"enabled") != QJsonValue(false);
    s.autoReplyEnabled = JsonRead::isTrue(map, u"autoReplyEnabled");
    s.autoReplyAvailable = JsonRead::isTrue(map, u"autoReplyAvailable");
    return s;
}
