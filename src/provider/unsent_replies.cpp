/*
 * Unsent texts live in one hash under the keys keyOf() builds; sends that are accepted trim or
 * drop them. refused() puts a text back only if the caller's session number still equals the
 * counter that clear() raises, so that number has to be read before the send starts.
 */
#include "provider/unsent_replies.h"

QString UnsentReplies::keyOf(const QString& channel, const QString& phone, const std::optional<QString>& conversationId)
{
    if (channel == u"instagram") {
        const QString id = conversationId.value_or(QString());
        return id.isEmpty() ? QString() : QStringLiteral("ig:") + id;
    }
    QString digits;
    for (const QChar ch : phone)
        if (ch >= u'0' && ch <= u'9') digits.append(ch);
    return digits.isEmpty() ? QString() : QStringLiteral("wa:") + digits;
}

void UnsentReplies::keep(const QString& key, const QString& text)
{
    if (key.isEmpty()) return;
    if (text.trimmed().isEmpty()) {
        m_texts.remove(key);
    } else {
        m_texts.insert(key, text);
    }
}

void UnsentReplies::sent(const QString& key, const QString& text)
{
    const auto it = m_texts.find(key);
    if (it == m_texts.end() || text.isEmpty()) return;
    // Typed on after the press, the kept text begins with what went: only the rest stays.
    qsizetype lead = 0;
    while (lead < it->size() && it->at(lead).isSpace()) ++lead;
    // Kept "  hi there" and sent "hi": lead is 2, the match holds and " there" stays.
    if (!QStringView(*it).sliced(lead).startsWith(text)) return;
    const QString rest = it->sliced(lead + text.size());
    if (rest.trimmed().isEmpty()) m_texts.erase(it);
    else *it = rest;
}

void UnsentReplies::refused(const QString& key, const QString& text, quint64 session)
{
    // A newer draft under the key wins over the refused text.
    if (session != m_session || key.isEmpty() || m_texts.contains(key)) return;
    keep(key, text);
}

void UnsentReplies::clear()
{
    ++m_session;
    m_texts.clear();
}
