/*
 * Builds the chooser's contact and group records from backend rows and derives a contact's avatar
 * tint. An unusable value does not stop a read: it leaves a record that listed() or canTick() then
 * turns down.
 */
#include "model/bulk_recipients.h"

#include "model/json_read.h"
#include "model/whatsapp_group.h"
#include "theme/app_colors.h"

#include <array>

namespace BulkRecipients {

Contact Contact::fromJson(const QJsonObject& row)
{
    Contact c;
    c.name = JsonRead::text(row, u"name");
    const QString username = JsonRead::text(row, u"username");
    if (!username.isEmpty() && username != u"0") c.username = username;
    return c;
}

Group Group::fromJson(const QJsonObject& row)
{
    Group g;
    const QJsonValue name = row.value(u"name");
    const QJsonValue id = row.value(u"id");
    bool idReadable = true;
    g.id = WhatsAppGroup::idOf(id, &idReadable);
    const bool readable = idReadable && (JsonRead::isAbsent(name) || name.isString());
    if (name.isString()) g.name = name.toString();
    // Starts from a fresh record, so a half that did read is dropped too: a numeric name beside a
    // good id still gives the id "unknown".
    if (!readable) {
        Group unknown;
        unknown.id = kUnknownId;
        unknown.readable = false;
        return unknown;
    }
    return g;
}

QColor avatarColor(const QString& name)
{
    static const std::array<QColor, 8> palette{AppColors::gold,   AppColors::slate, AppColors::rose,
                                               AppColors::amber,  AppColors::violet, AppColors::teal,
                                               AppColors::pink,   AppColors::goldDeep};
    // "AB" sums to 65 + 66 = 131, and 131 % 8 = 3 picks amber; an empty name gets gold.
    quint64 sum = 0;
    for (const QChar unit : name) sum += unit.unicode();
    return palette[sum % palette.size()];
}

} // namespace BulkRecipients
