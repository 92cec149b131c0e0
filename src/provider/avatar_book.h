#pragma once
// The inbox's avatar bookkeeping, kept small for inboxes of 100,000 customers: which customers'
// avatars have been asked for, and the addresses of those the backend has a picture for. A customer is
// known by a phone's digits, held as one number rather than a text: up to 18 digits are read as the
// number that "1" followed by them writes (so "0501" and "501" stay apart); longer digit runs, which no
// phone has but an outside id may, get a number of their own from a small list. A customer asked for
// whose answer was nothing costs only its place among those asked.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class AvatarBook {
public:
    using Key = quint64;  // 0: no digits

    // The key of the ASCII digits of `phone` (its other characters skipped), 0 when it has none. A
    // run longer than 18 digits gets its number here when `keep` is set, else only when it had one.
    Key keyOf(QStringView phone, bool keep = false);
    Key keyOf(QStringView phone) const;
    // The digits a key stands for.
    QString digitsOf(Key key) const;

    // Marks a customer as asked for; false when it already was.
    bool claim(Key key);
    // Forgets that it was asked for (its request failed), so that a later call asks again.
    void unclaim(Key key) { m_asked.remove(key); }
    bool asked(Key key) const { return m_asked.contains(key); }
    qsizetype askedCount() const { return m_asked.size(); }

    // An answer: the address, or none when it is absent or empty. True when what a customer shows
    // changed.
    bool answer(Key key, const std::optional<QString>& address);
    std::optional<QString> addressOf(Key key) const;
    // Moves on with every change of an address, so that a list knows when to draw its rows again.
    quint64 revision() const { return m_revision; }

    void clear();

private:
    static constexpr Key kLong = Key(1) << 63;  // the numbers of the longer digit runs

    QSet<Key> m_asked;
    QHash<Key, QString> m_addresses;
    QStringList m_long;                // the longer digit runs, by their number
    QHash<QString, quint32> m_longIndex;
    quint64 m_revision = 0;
};
