#pragma once
// What the operator typed into a conversation's composer and has not sent, kept in memory for the
// signed-in session, so that a reply survives the shell being rebuilt (the WhatsApp link dropping
// and relinking) and a thread being closed and opened again. Keyed by the conversation: "wa:" and
// the phone's digits, or "ig:" and the conversation id. Never written anywhere; forgotten at logout.
#include <QHash>
#include <QString>
#include <optional>

class UnsentReplies {
public:
    // The key of a conversation, "" when it has nothing to be known by (no digits, no id).
    static QString keyOf(const QString& channel, const QString& phone, const std::optional<QString>& conversationId);

    // What is kept for the key ("" for nothing).
    QString text(const QString& key) const { return m_texts.value(key); }
    // Keeps what the composer holds; a blank text lets the key go. Nothing for an empty key.
    void keep(const QString& key, const QString& text);
    // A send of `text` (trimmed) was accepted: what is kept goes, all but what the operator typed
    // after it since the press; something else typed meanwhile stays whole.
    void sent(const QString& key, const QString& text);
    // A send of `text` taken from the composer was refused after its screen closed: it is kept
    // again unless something else is by now, and only within the session it was typed in.
    void refused(const QString& key, const QString& text, quint64 session);

    // Counts logouts, so that a send that ends after one keeps nothing.
    quint64 session() const { return m_session; }
    // At logout: everything goes, so the next login never sees it.
    void clear();

    int size() const { return int(m_texts.size()); }

private:
    QHash<QString, QString> m_texts;
    quint64 m_session = 0;
};
