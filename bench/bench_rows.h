#pragma once
// The conversation rows the list benchmarks load: a mix of unread counts, drafts, modes, Arabic
// messages and Instagram rows.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace BenchRows {

inline QString phoneOf(int i) { return QStringLiteral("+971 5%1").arg(i, 8, 10, QLatin1Char('0')); }
inline QString nameOf(int i) { return QStringLiteral("Customer %1").arg(i); }
inline QString messageOf(int i)
{
    return i % 4 == 1 ? QStringLiteral("مرحبا، هل الطلب جاهز؟ %1").arg(i) : QStringLiteral("Is order %1 ready for pickup?").arg(i);
}

inline QJsonObject rowJson(int i)
{
    QJsonObject row{{"customerPhone", phoneOf(i)},
                    {"customerName", nameOf(i)},
                    {"lastMessage", messageOf(i)},
                    {"lastMessageAt", "2024-05-01T10:00:00.000Z"},
                    {"unreadCount", i % 3},
                    {"mode", i % 5 == 0 ? "auto" : "suggest"}};
    if (i % 2 == 0) row.insert("pendingSuggestion", QJsonObject{{"text", "Your order is ready"}, {"grounded", true}});
    if (i % 7 == 0) {
        row.insert("channel", "instagram");
        row.insert("conversationId", QStringLiteral("ig-%1").arg(i));
        row.insert("participantHandle", QStringLiteral("shop.%1").arg(i));
    }
    return row;
}

// What a plain list shows of a page's conversations: a row's text, "name · message" (the phone when
// it has no name).
inline QStringList rowTexts(const QJsonArray& data)
{
    QStringList texts;
    texts.reserve(data.size());
    for (const QJsonValue& v : data) {
        const QJsonObject row = v.toObject();
        const QString name = row.value(u"customerName").toString();
        texts << (name.isEmpty() ? row.value(u"customerPhone").toString() : name) + QStringLiteral(" · ") +
                     row.value(u"lastMessage").toString();
    }
    return texts;
}

}  // namespace BenchRows
