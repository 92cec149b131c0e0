/*
 * Reads an AI draft from JSON and gives the safety verdict to show for it. A wrong kind of value
 * where a list is required fails the whole draft, while other fields fall back to defaults or stay
 * unset. effectiveSafety then prefers the backend's verdict and derives one only when there is
 * none.
 */
#include "model/pending_suggestion.h"

#include "model/json_read.h"

KnowledgeRef KnowledgeRef::fromJson(const QJsonObject& map)
{
    return KnowledgeRef{JsonRead::text(map, u"id"), JsonRead::text(map, u"title"), JsonRead::real(map, u"score")};
}

std::optional<SuggestionSafety> SuggestionSafety::fromJson(const QJsonObject& map)
{
    const auto reasons = JsonRead::list(map.value(u"reasons"));
    if (!reasons) return std::nullopt;
    SuggestionSafety s;
    s.verdict = JsonRead::text(map, u"verdict", QStringLiteral("strong"));
    for (const QJsonValue& r : *reasons) s.reasons << JsonRead::textForm(r);
    return s;
}

std::optional<PendingSuggestion> PendingSuggestion::fromJson(const QJsonObject& map)
{
    const auto items = JsonRead::readRows<KnowledgeRef>(map.value(u"knowledgeItemsUsed"));
    if (!items) return std::nullopt;
    PendingSuggestion p;
    p.text = JsonRead::text(map, u"text");
    p.language = JsonRead::text(map, u"language", QStringLiteral("en"));
    p.grounded = JsonRead::flag(map, u"grounded");
    p.knowledgeItemsUsed = *items;
    p.topScore = JsonRead::real(map, u"topScore");
    p.strongMatch = JsonRead::isTrue(map, u"strongMatch");
    if (const auto safety = JsonRead::object(map, u"safety")) {
        p.safety = SuggestionSafety::fromJson(*safety);
        // An unreadable safety object must not pass for an absent one, or effectiveSafety would
        // put a derived verdict in place of the backend's.
        if (!p.safety) return std::nullopt;
    }
    p.aiRequestId = JsonRead::text(map, u"aiRequestId");
    return p;
}

SuggestionSafety PendingSuggestion::effectiveSafety() const
{
    if (safety) return *safety;
    SuggestionSafety s;
    if (!strongMatch) s.reasons << QStringLiteral("low_retrieval_score");
    // An unset optional does not equal false, so only an explicit false adds this reason. A strong
    // match with grounding unset therefore stays "strong".
    if (grounded == false) s.reasons << QStringLiteral("ungrounded");
    s.verdict = s.reasons.isEmpty() ? QStringLiteral("strong") : QStringLiteral("weak");
    return s;
}
