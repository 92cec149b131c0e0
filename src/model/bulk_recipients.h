#pragma once
// The bulk chooser's own records of a server contact and of a WhatsApp group, read from the rows of
// the contacts and groups endpoints (the scheduled-message wizard keeps records of its own).
#include "model/whatsapp_group.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace BulkRecipients {

struct Contact {
    QString name;                     // the row's "name" as text; "" when missing
    std::optional<QString> username;  // the WhatsApp number; none when missing, empty or "0"

    static Contact fromJson(const QJsonObject& row);
    // Only contacts with a name that is not blank and a number are offered.
    bool listed() const { return username.has_value() && !name.trimmed().isEmpty(); }
    bool operator==(const Contact&) const = default;
};

struct Group {
    static inline const QString kUnknownName = QStringLiteral("Unknown Group");
    static inline const QString kUnknownId = QStringLiteral("unknown");

    QString name = kUnknownName;  // "Unknown Group" when missing or null
    QString id;                   // a text id, or an object id's "_serialized"; "" when missing
    // False for a row whose name or id is of another kind: it is listed as "Unknown Group" with the
    // id "unknown" and is never sent to.
    bool readable = true;

    static Group fromJson(const QJsonObject& row);
    // A group the operator may tick: its row was read and names an id.
    bool canTick() const { return readable && WhatsAppGroup::canReceive(id); }
    bool operator==(const Group&) const = default;
};

// The avatar tint of a contact: the sum of the name's UTF-16 code units picks one of eight tones,
// so equal names always share a colour.
QColor avatarColor(const QString& name);

} // namespace BulkRecipients
