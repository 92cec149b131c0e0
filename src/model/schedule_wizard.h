#pragma once
// The "New schedule" wizard's own records and rules: its contacts and WhatsApp groups (not the
// broadcast lists, and not the bulk chooser's records), how recipients are cleaned, and the
// recurrence text it uploads.
#include "model/whatsapp_group.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace ScheduleWizard {

// One of the business's contacts.
struct Contact {
    QString name;
    std::optional<QString> username;  // the WhatsApp number; none when absent or "0"

    // From a server contact row: "name" and "username" in their text forms.
    static Contact fromRow(const QJsonObject& row);
    bool operator==(const Contact&) const = default;
};

// One WhatsApp group.
struct Group {
    QString name;        // never empty: "Unknown Group" for a missing or empty name
    QString id;          // a text id, or an object id's "_serialized"; "" when unknown
    bool isSelected = false;

    // Listed, but never ticked without an id: it would be sent as an empty recipient.
    bool canTick() const { return WhatsAppGroup::canReceive(id); }

    // Nothing, with the reason in `error`, when "name" or the id's "_serialized" is there but not
    // a text.
    static std::optional<Group> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const Group&) const = default;
};

// The listed contacts: those with a non-blank name and a username, sorted by name (character
// codes, upper case first). Nothing when a row is not an object.
std::optional<QList<Contact>> contactsFrom(const QJsonArray& rows);
// The groups, sorted by name; nothing, with the reason, when one cannot be read.
std::optional<QList<Group>> groupsFrom(const QJsonArray& elements, QString* error = nullptr);

// The tint of a contact's avatar: one of five colours by the name's first character code.
QColor contactTint(const QString& name);

// The recipient box filled from ticked contacts, in tick order: "Name (username)" per line,
// leaving out a contact whose username is empty.
QString contactLines(const QList<Contact>& ticked);

// Recipients from the ticked contacts' usernames, or from the box's lines: blanks and "+" removed,
// empty entries dropped, repeats dropped (the first kept).
QStringList contactRecipients(const QList<Contact>& ticked);
QStringList typedRecipients(const QString& box);

// The recurrence kinds as (label, value), in chip order, and the week days Monday first.
const QList<QPair<QString, QString>>& recurrenceOptions();
const QStringList& weekDays();
// 1 (Monday) to 7 (Sunday); 0 for anything else.
int dayNumber(const QString& day);
// "weekly" and "specific_days" show and need their days.
bool needsDays(const QString& type);

// The one-line JSON text the backend takes, spacing included:
// { "type": "weekly", "time": "09:30", "days": [ 1, 3 ], "date": "2025-03-01" }
// days are the chosen day numbers in week order; none leaves "[  ]".
QString recurrenceText(const QString& type, const QString& time, const QList<int>& days, const QString& date);

// HH:mm, zero-padded, 24 hours.
QString formatTimeOfDay(const QTime& time);

} // namespace ScheduleWizard
