/*
 * Turns a phone's digits into a compact key, under which the book notes who was asked for and
 * which address came back. A caller gets a key from keyOf(), claims it before a request and passes
 * the outcome to answer(). Key 0 is refused by both claim() and answer(), so texts without digits
 * leave no trace.
 */
#include "provider/avatar_book.h"

namespace {

// Short keys thus leave the top bit free, which kLong uses to mark the longer runs.
constexpr int kShortDigits = 18;  // "1" and 18 digits stay below 2^63

bool isDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// The number of a run of at most 18 digits, or 0 when the text has none or more than that.
quint64 shortKey(QStringView phone, qsizetype& digits)
{
    quint64 key = 1;
    digits = 0;
    for (const QChar ch : phone) {
        if (!isDigit(ch)) continue;
        if (++digits > kShortDigits) return 0;
        key = key * 10 + quint64(ch.unicode() - u'0');
    }
    return digits ? key : 0;
}

QString digitsIn(QStringView phone)
{
    QString out;
    out.reserve(phone.size());
    for (const QChar ch : phone)
        if (isDigit(ch)) out.append(ch);
    return out;
}

} // namespace

AvatarBook::Key AvatarBook::keyOf(QStringView phone, bool keep)
{
    qsizetype digits = 0;
    // A zero key has two meanings, told apart by the count: no digits at all, or a 19th digit that
    // stopped the reading.
    if (const Key key = shortKey(phone, digits); key || digits == 0) return key;
    const QString run = digitsIn(phone);
    if (const auto it = m_longIndex.constFind(run); it != m_longIndex.cend()) return kLong | *it;
    if (!keep) return 0;
    m_longIndex.insert(run, quint32(m_long.size()));
    m_long.append(run);
    return kLong | quint64(m_long.size() - 1);
}

AvatarBook::Key AvatarBook::keyOf(QStringView phone) const
{
    qsizetype digits = 0;
    if (const Key key = shortKey(phone, digits); key || digits == 0) return key;
    const auto it = m_longIndex.constFind(digitsIn(phone));
    return it == m_longIndex.cend() ? 0 : kLong | *it;
}

QString AvatarBook::digitsOf(Key key) const
{
    if (key & kLong) return m_long.value(qsizetype(key & ~kLong));
    // Drops the leading 1 that protected the zeros: key 10501 gives "0501".
    return key ? QString::number(key).mid(1) : QString();
}

bool AvatarBook::claim(Key key)
{
    if (!key || m_asked.contains(key)) return false;
    m_asked.insert(key);
    return true;
}

bool AvatarBook::answer(Key key, const std::optional<QString>& address)
{
    if (!key) return false;
    if (!address || address->isEmpty()) {
        // Removing an address that was not there changes nothing shown, so the revision stays.
        if (!m_addresses.remove(key)) return false;
    } else {
        const auto it = m_addresses.find(key);
        if (it != m_addresses.end() && *it == *address) return false;
        m_addresses.insert(key, *address);
    }
    ++m_revision;
    return true;
}

std::optional<QString> AvatarBook::addressOf(Key key) const
{
    const auto it = m_addresses.constFind(key);
    return it == m_addresses.cend() ? std::nullopt : std::optional<QString>(*it);
}

void AvatarBook::clear()
{
    // Long runs are numbered from 0 again after this, so a long key kept from before may come to
    // stand for another run. The revision moves on rather than restarting, so a list comparing it
    // notices.
    m_asked = {};
    m_addresses = {};
    m_long = {};
    m_longIndex = {};
    ++m_revision;
}
