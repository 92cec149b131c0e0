#pragma once
// What the bulk chooser and the scheduled-message wizard share about the instance's WhatsApp
// groups, each in records of its own: a group is sent to by its id, which a row gives as a text or
// as an object holding the text "_serialized". An id of any other kind (a number, say) reads as
// the empty id, and such a group is listed but can never be ticked: it would go out as an empty
// recipient.
#include <QJsonValue>
#include <QString>

namespace WhatsAppGroup {

// The id of a group row's "id" value; "" for an absent id or one of another kind. `readable` (when
// given) turns false for an object whose "_serialized" is there but is not a text.
QString idOf(const QJsonValue& id, bool* readable = nullptr);

// Whether a group with this id may be ticked and sent to.
inline bool canReceive(const QString& id) { return !id.isEmpty(); }

} // namespace WhatsAppGroup
