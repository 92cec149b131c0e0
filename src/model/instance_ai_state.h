#pragma once
// The instance's AI switches, as every conversations page, thread reply and company profile brings
// them.
#include <QJsonObject>

struct InstanceAiState {
    bool enabled = true;
    bool autoReplyEnabled = false;
    bool autoReplyAvailable = false;

    static InstanceAiState fromJson(const QJsonObject& map);
    bool operator==(const InstanceAiState&) const = default;
};

// Used until a reply brings the instance's own switches.
inline constexpr InstanceAiState kDefaultInstanceAiState{};
