#pragma once
// The knowledge base's shared vocabulary: the seven knowledge types in their fixed order, the option
// values that items keep in their per-type `structured` map, and the two records read from the
// backend (one item, and the item counts by type).
#include "theme/icons.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One knowledge type: the key exchanged with the backend and how the console shows it.
struct KnowledgeTypeMeta {
    QString type;
    QString name;
    QString description;
    Icon icon;
    QColor color;
};

namespace KnowledgeTypes {
// The seven types, in the order every screen lists them.
const QList<KnowledgeTypeMeta>& all();
// The descriptor of a type key; nullptr for a key the table does not know.
const KnowledgeTypeMeta* find(const QString& type);
} // namespace KnowledgeTypes

// One choice of an option menu: what `structured` holds and what the form shows.
struct KnowledgeOption {
    QString value;
    QString label;
};

// An option menu with the value used when none is stored or the stored one is not in the list.
struct KnowledgeVocabulary {
    QList<KnowledgeOption> options;
    QString fallback;

    // The stored value when the menu has it, else the fallback.
    QString valueOf(const QString& stored) const;
    // The label of valueOf(stored).
    QString labelOf(const QString& stored) const;
};

namespace KnowledgeVocabularies {
const KnowledgeVocabulary& subject();       // business_info `subject`
const KnowledgeVocabulary& policyType();    // policy `policyType`
const KnowledgeVocabulary& trigger();       // handoff_rule `trigger`
const KnowledgeVocabulary& tone();          // example_reply `tone`
const KnowledgeVocabulary& availability();  // product `availability`
const KnowledgeVocabulary& language();      // the item's own `language`
} // namespace KnowledgeVocabularies

// One knowledge item as the backend returns it. Every text field takes the JSON value in its text
// form whatever its kind; an absent key or null gives the field's default.
struct KnowledgeItem {
    QString id;  // `_id`
    QString type;
    QString title;    // written by the backend only
    QString content;  // written by the backend only
    QString language = QStringLiteral("both");
    QString category;
    QStringList tags;
    double priority = 0;  // only a JSON number counts; a text of digits gives 0
    QString status = QStringLiteral("active");
    QJsonObject structured;  // a copy of the JSON object; any other value gives an empty map
    QStringList imageUrls;

    static KnowledgeItem fromJson(const QJsonObject& map);

    // The storage keys of the stored photos, paired by position with imageUrls.
    QStringList imageKeys() const;
    bool isActive() const { return status == QLatin1String("active"); }
    bool operator==(const KnowledgeItem&) const = default;

    // A JSON list as texts in order (a null element gives "", which is dropped with the other
    // empty texts; nothing is trimmed); any other value gives an empty list.
    static QStringList _strList(const QJsonValue& value);
};

// The knowledge counts of the whole summary reply.
struct KnowledgeSummary {
    int total = 0;
    int cap = 500;
    QHash<QString, int> activeByType;
    QHash<QString, int> countByType;  // active and disabled together

    static KnowledgeSummary fromJson(const QJsonObject& map);
    bool operator==(const KnowledgeSummary&) const = default;
};
