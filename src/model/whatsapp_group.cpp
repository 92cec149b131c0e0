/*
 * Takes a group's id from either of its two forms; an unusable id gives an empty text, and only a
 * wrongly typed "_serialized" also clears the flag.
 */
#include "model/whatsapp_group.h"

#include <QJsonObject>

namespace WhatsAppGroup {

QString idOf(const QJsonValue& id, bool* readable)
{
    if (readable) *readable = true;
    if (id.isString()) return id.toString();
    if (!id.isObject()) return QString();
    const QJsonValue serialized = id.toObject().value(u"_serialized");
    if (serialized.isString()) return serialized.toString();
    if (readable && !serialized.isUndefined() && !serialized.isNull()) *readable = false;
    return QString();
}

} // namespace WhatsAppGroup
