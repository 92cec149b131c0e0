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
    const auto it = m_texts.constFind(key);
    if (it != m_texts.cend() && it->trimmed() == text) m_texts.erase(it);
}

void UnsentReplies::refused(const QString& key, const QString& text, quint64 session)
{
    if (session != m_session || key.isEmpty() || m_texts.contains(key)) return;
    keep(key, text);
}

void UnsentReplies::clear()
{
    ++m_session;
    m_texts.clear();
}
