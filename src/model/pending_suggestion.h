#pragma once
// An AI draft waiting for the operator, with the knowledge items it used and the backend's safety
// verdict on it.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One knowledge item that a draft used.
struct KnowledgeRef {
    QString id;  // the item's id in the knowledge base; "" when absent
    QString title;
    std::optional<double> score;

    static KnowledgeRef fromJson(const QJsonObject& map);
    bool operator==(const KnowledgeRef&) const = default;
};

// The backend's verdict: "strong", "weak" or "handoff", with reason codes such as
// "low_retrieval_score", "ungrounded", "unverified_number" or "handoff_rule:<rule>".
struct SuggestionSafety {
    QString verdict = QStringLiteral("strong");
    QStringList reasons;

    // Nothing when "reasons" holds something other than a list.
    static std::optional<SuggestionSafety> fromJson(const QJsonObject& map);
    bool operator==(const SuggestionSafety&) const = default;
};

struct PendingSuggestion {
    QString text;
    QString language = QStringLiteral("en");
    std::optional<bool> grounded;
    QList<KnowledgeRef> knowledgeItemsUsed;
    std::optional<double> topScore;
    bool strongMatch = false;
    std::optional<SuggestionSafety> safety;
    QString aiRequestId;  // sent back when the draft is resolved; "" when the backend gave none

    // Reads a draft object, or a whole "aiSuggestionReady" payload (its other keys are ignored).
    // Nothing when "knowledgeItemsUsed" or the safety's "reasons" holds something other than a list.
    static std::optional<PendingSuggestion> fromJson(const QJsonObject& map);

    // The draft's own verdict, or one derived from its match strength and grounding.
    SuggestionSafety effectiveSafety() const;

    bool operator==(const PendingSuggestion&) const = default;
};
