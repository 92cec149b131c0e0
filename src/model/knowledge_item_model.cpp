/*
 * Keeps the fixed tables of knowledge types and menu options, and turns backend JSON into items
 * and per-type counts. Each table is a function-local static, built on the first call and then
 * shared by reference, so lookups hand out values from one copy. Reading is tolerant: a bad field
 * takes its default and a bad list element or count entry is skipped, so neither fromJson can
 * fail. Stored option values and type keys are kept as received; matching them against the tables
 * is left to find, valueOf and labelOf.
 */
#include "model/knowledge_item_model.h"

#include "model/json_read.h"
#include "theme/app_colors.h"

#include <QJsonArray>

#include <algorithm>
#include <climits>

namespace KnowledgeTypes {

// The order of the entries is the order in which callers see the types, so moving a row changes
// every list built from it. The type key is the lookup value for find and has to stay unique,
// since find stops at the first match.
const QList<KnowledgeTypeMeta>& all()
{
    static const QList<KnowledgeTypeMeta> types{
        {"business_info", "Business info", "Address, branches, hours, parking, contact", Icon::knowledgeBusinessInfo,
         AppColors::gold},
        {"product", "Products & services", "Name, price, duration, availability, terms", Icon::knowledgeProduct,
         AppColors::slate},
        {"faq", "FAQ", "Question, answer, alternative phrasings", Icon::knowledgeFaq, AppColors::green},
        {"policy", "Policies", "Refund, cancellation, booking, payment", Icon::knowledgePolicy, AppColors::amber},
        {"example_reply", "Example replies", "Teaches the AI your tone & style", Icon::knowledgeExampleReply,
         AppColors::gold},
        {"offer", "Offers", "Name, dates, terms, eligibility", Icon::knowledgeOffer, AppColors::slate},
        {"handoff_rule", "Handoff rules", "When to escalate to a human", Icon::knowledgeHandoffRule, AppColors::rose},
    };
    return types;
}

// The pointer leads into the static table of all(), so it stays valid after the call and must not
// be deleted. The match is exact and case-sensitive: "faq" is found, "FAQ" gives nullptr, which
// callers have to check for.
const KnowledgeTypeMeta* find(const QString& type)
{
    for (const KnowledgeTypeMeta& meta : all())
        if (meta.type == type) return &meta;
    return nullptr;
}

} // namespace KnowledgeTypes

// An unknown value is replaced only in the result; the stored one is not touched. With
// availability(), "unavailable" comes back unchanged, while "sold_out" gives "available".
QString KnowledgeVocabulary::valueOf(const QString& stored) const
{
    for (const KnowledgeOption& option : options)
        if (option.value == stored) return stored;
    return fallback;
}

QString KnowledgeVocabulary::labelOf(const QString& stored) const
{
    // Resolving through valueOf first gives an unknown value the label of the fallback: with
    // policyType(), "other" becomes "refund" and shows as "Refund". The empty result below is
    // reached only by a vocabulary whose fallback is not among its own options.
    const QString value = valueOf(stored);
    for (const KnowledgeOption& option : options)
        if (option.value == value) return option.label;
    return QString();
}

namespace KnowledgeVocabularies {

const KnowledgeVocabulary& subject()
{
    static const KnowledgeVocabulary v{{{"address", "Address"},
                                        {"branches", "Branches"},
                                        {"hours", "Working hours"},
                                        {"contact", "Contact"},
                                        {"parking", "Parking"},
                                        {"visit_policy", "Visit policy"}},
                                       "address"};
    return v;
}

const KnowledgeVocabulary& policyType()
{
    static const KnowledgeVocabulary v{{{"refund", "Refund"},
                                        {"cancellation", "Cancellation"},
                                        {"booking", "Booking"},
                                        {"warranty", "Warranty"},
                                        {"payment", "Payment"},
                                        {"delivery", "Delivery"}},
                                       "refund"};
    return v;
}

const KnowledgeVocabulary& trigger()
{
    static const KnowledgeVocabulary v{{{"angry", "Customer is angry"},
                                        {"asks_human", "Customer asks for a human"},
                                        {"sensitive", "Sensitive topic"},
                                        {"price_unclear", "Price is unclear"},
                                        {"no_knowledge", "No matching knowledge"}},
                                       "asks_human"};
    return v;
}

const KnowledgeVocabulary& tone()
{
    static const KnowledgeVocabulary v{
        {{"", "Default"}, {"friendly", "Friendly"}, {"formal", "Formal"}, {"concise", "Concise"}}, ""};
    return v;
}

const KnowledgeVocabulary& availability()
{
    static const KnowledgeVocabulary v{{{"available", "Available"}, {"unavailable", "Unavailable"}}, "available"};
    return v;
}

const KnowledgeVocabulary& language()
{
    static const KnowledgeVocabulary v{
        {{"ar", QString::fromUtf8("العربية")}, {"en", "English"}, {"both", "Both"}}, "both"};
    return v;
}

} // namespace KnowledgeVocabularies

QStringList KnowledgeItem::_strList(const QJsonValue& value)
{
    QStringList out;
    if (!value.isArray()) return out;
    for (const QJsonValue& element : value.toArray()) {
        // Null is mapped to an empty text here, so the check below drops it whatever textForm
        // makes of a null. The list "a", null, 5 gives "a" and "5".
        const QString text = element.isNull() ? QString() : JsonRead::textForm(element);
        if (!text.isEmpty()) out << text;
    }
    return out;
}

KnowledgeItem KnowledgeItem::fromJson(const QJsonObject& map)
{
    KnowledgeItem item;
    item.id = JsonRead::text(map, u"_id");
    item.type = JsonRead::text(map, u"type");
    item.title = JsonRead::text(map, u"title");
    item.content = JsonRead::text(map, u"content");
    // The member's initial value is passed as the fallback, so the default for a missing language
    // is written only in the struct. Status is read the same way.
    item.language = JsonRead::text(map, u"language", item.language);
    item.category = JsonRead::text(map, u"category");
    item.tags = _strList(map.value(u"tags"));
    item.priority = JsonRead::real(map, u"priority").value_or(0);
    item.status = JsonRead::text(map, u"status", item.status);
    // The map is taken over whole, without checking its keys or option values, so code that reads
    // a menu choice from it has to allow for values outside the vocabulary.
    item.structured = JsonRead::object(map, u"structured").value_or(QJsonObject());
    item.imageUrls = _strList(map.value(u"imageUrls"));
    return item;
}

QStringList KnowledgeItem::imageKeys() const { return _strList(structured.value(u"images")); }

KnowledgeSummary KnowledgeSummary::fromJson(const QJsonObject& map)
{
    KnowledgeSummary summary;
    summary.total = JsonRead::integer(map, u"total", 0);
    // The default repeats the member's initial value, so the two must change together. A cap of 0
    // sent as a number stays 0.
    summary.cap = JsonRead::integer(map, u"cap", 500);
    const auto counts = JsonRead::object(map, u"counts");
    // Total and cap are already filled in at this point, so a reply without a counts object still
    // gives them, with both hashes empty.
    if (!counts) return summary;
    for (auto it = counts->begin(); it != counts->end(); ++it) {
        // A skipped type is missing from both hashes, whereas an object without usable numbers is
        // entered with 0. Keys are not compared with KnowledgeTypes::all(), so a type the table
        // lacks is counted too.
        if (!it.value().isObject()) continue;
        const QJsonObject entry = it.value().toObject();
        const int active = JsonRead::integer(entry, u"active", 0);
        const int disabled = JsonRead::integer(entry, u"disabled", 0);
        // For an entry with active 3 and disabled 2, this hash gets 3 and countByType gets 5.
        summary.activeByType.insert(it.key(), active);
        // Two counts near the integer limit must not overflow into a negative total.
        summary.countByType.insert(it.key(), int(std::clamp<qint64>(qint64(active) + disabled, INT_MIN, INT_MAX)));
    }
    return summary;
}
