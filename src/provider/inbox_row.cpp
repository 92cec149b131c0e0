/*
 * Packs a conversation into a row and unpacks it again. The constructor collects a view of each
 * text the record has, marks its slot in a bit mask, then copies the views in slot order into one
 * allocation behind a table of end offsets. Accessors find a text from the mask and that table,
 * and conversation() rebuilds the record through them. A pending suggestion travels as one more
 * text, so encodeDraft and decodeDraft must agree on field order, as must the slot enum and the
 * two pointer-array helpers.
 */
#include "provider/inbox_row.h"

#include "utils/backend_time.h"
#include "utils/text_cut.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace {

// ---- the draft, encoded as UTF-16 units in its slot

enum DraftFlag : char16_t {
    // Grounded has three states, so it takes two bits: absent is 0, false is 1 and true is 3.
    HasGrounded = 1,
    Grounded = 2,
    HasTopScore = 4,
    StrongMatch = 8,
    HasSafety = 16,
};

struct DraftWriter {
    QString out;
    void unit(char16_t u) { out.append(QChar(u)); }
    // Writes the low 32 bits as two units, low half first: 70000 (0x11170) becomes 0x1170, then 1.
    void count(qsizetype n)
    {
        unit(char16_t(n & 0xffff));
        unit(char16_t((quint64(n) >> 16) & 0xffff));
    }
    // Copies the bit pattern instead of formatting digits, so the score comes back exactly.
    void real(double d)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 4; ++i) unit(char16_t(bits >> (16 * i)));
    }
    void text(const QString& s)
    {
        count(s.size());
        out.append(s);
    }
};

// Has no field markers to resynchronise on: each read starts where the previous one stopped, so
// the input must be what encodeDraft wrote, read in the same order.
struct DraftReader {
    QStringView in;
    qsizetype pos = 0;
    char16_t unit() { return in[pos++].unicode(); }
    qsizetype count()
    {
        // The low half is read in its own statement because C++ does not fix which operand of | is
        // evaluated first, and both reads move pos.
        const quint32 low = unit();
        return qsizetype(low | quint32(unit()) << 16);
    }
    double real()
    {
        quint64 bits = 0;
        for (int i = 0; i < 4; ++i) bits |= quint64(unit()) << (16 * i);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    QString text()
    {
        const qsizetype n = count();
        QString s = in.mid(pos, n).toString();
        pos += n;
        return s;
    }
};

QString encodeDraft(const PendingSuggestion& d)
{
    DraftWriter w;
    char16_t flags = 0;
    if (d.grounded) flags |= HasGrounded | (*d.grounded ? Grounded : 0);
    if (d.topScore) flags |= HasTopScore;
    if (d.strongMatch) flags |= StrongMatch;
    if (d.safety) flags |= HasSafety;
    w.unit(flags);
    if (d.topScore) w.real(*d.topScore);
    w.text(d.text);
    w.text(d.language);
    w.text(d.aiRequestId);
    w.count(d.knowledgeItemsUsed.size());
    for (const KnowledgeRef& k : d.knowledgeItemsUsed) {
        w.text(k.id);
        w.text(k.title);
        // A presence unit precedes each optional score, since the flags at the front cover only
        // the draft's own fields.
        w.unit(k.score ? 1 : 0);
        if (k.score) w.real(*k.score);
    }
    if (d.safety) {
        w.text(d.safety->verdict);
        w.count(d.safety->reasons.size());
        for (const QString& reason : d.safety->reasons) w.text(reason);
    }
    return w.out;
}

PendingSuggestion decodeDraft(QStringView units)
{
    DraftReader r{units};
    PendingSuggestion d;
    const char16_t flags = r.unit();
    if (flags & HasGrounded) d.grounded = bool(flags & Grounded);
    if (flags & HasTopScore) d.topScore = r.real();
    d.strongMatch = flags & StrongMatch;
    d.text = r.text();
    d.language = r.text();
    d.aiRequestId = r.text();
    const qsizetype items = r.count();
    d.knowledgeItemsUsed.reserve(items);
    for (qsizetype i = 0; i < items; ++i) {
        KnowledgeRef k;
        k.id = r.text();
        k.title = r.text();
        if (r.unit()) k.score = r.real();
        d.knowledgeItemsUsed.append(std::move(k));
    }
    if (flags & HasSafety) {
        SuggestionSafety safety;
        safety.verdict = r.text();
        const qsizetype reasons = r.count();
        safety.reasons.reserve(reasons);
        for (qsizetype i = 0; i < reasons; ++i) safety.reasons.append(r.text());
        d.safety = std::move(safety);
    }
    return d;
}

} // namespace

// ---- the row

namespace {
// The row's optional texts from ConversationId on, in the order of their slots.
template <class C>
auto extrasOf(C& c)
{
    // With a const record these are pointers to const for the constructor to read; with a mutable
    // one, conversation() assigns through them.
    return std::array{&c.conversationId,  &c.participantId,    &c.participantHandle, &c.displayNameRaw,
                      &c.avatarRef,       &c.channelAccountId, &c.threadId};
}
// The order must match the slots from Direction to Channel, because position i serves both as the
// index into m_words and as the offset from Direction.
template <class C>
auto wordsOf(C& c)
{
    return std::array{&c.lastMessageDirection, &c.mode, &c.status, &c.lastAiAction, &c.channel};
}
} // namespace

InboxRow::InboxRow(const Conversation& c) : m_unread(c.unreadCount)
{
    QStringView texts[SlotCount];
    uint32_t present = 0;
    const auto put = [&](int slot, QStringView v) {
        texts[slot] = v;
        present |= 1u << slot;
    };
    // An empty phone or message takes no slot, as an absent one reads back empty anyway. The
    // optional fields are stored even when empty, so that empty and missing stay distinct.
    if (!c.customerPhone.isEmpty()) put(Phone, c.customerPhone);
    if (c.customerName) put(CustomerName, *c.customerName);
    // A row shows a line or two of the last message; the thread shows it whole.
    if (!c.lastMessage.isEmpty()) put(Message, TextCut::firstCodePoints(QStringView(c.lastMessage), kPreviewCodePoints));
    if (c.lastMessageAt) {
        if (const auto ms = BackendTime::readMs(*c.lastMessageAt)) {
            m_atMs = *ms;
            m_hasAtMs = true;
        } else {
            // The original text is kept even when it parses, because conversation() must return it
            // as it came; the parsed time only serves lastMessageTime().
            put(At, *c.lastMessageAt);
            if (const auto read = c.lastMessageAt->isEmpty() ? std::nullopt : BackendTime::readIsoMs(*c.lastMessageAt)) {
                m_atMs = *read;
                m_atRead = true;
            }
        }
    }
    const auto words = wordsOf(c);
    for (int i = 0; i < kWords; ++i) {
        const int known = Conversation::knownWordIndex(*words[size_t(i)]);
        m_words[i] = known < 0 ? kUnknownWord : uint8_t(known);
        if (known < 0) put(Direction + i, *words[size_t(i)]);
    }
    const auto extras = extrasOf(c);
    for (size_t i = 0; i < extras.size(); ++i)
        if (*extras[i]) put(int(ConversationId + i), **extras[i]);
    // Declared outside the if because texts holds a view of it until the copy loop below has run.
    QString draft;
    if (c.pendingSuggestion) {
        draft = encodeDraft(*c.pendingSuggestion);
        put(Draft, draft);
    }
    // With no texts there is no block; text() tests the mask before it touches the pointer.
    if (!present) return;

    const int n = std::popcount(present);
    size_t units = 0;
    for (int s = 0; s < SlotCount; ++s)
        if (present & (1u << s)) units += size_t(texts[s].size());
    // The offsets come first: they need the stricter alignment, so the units can follow without
    // padding.
    void* block = std::malloc(sizeof(uint32_t) * size_t(n) + sizeof(char16_t) * units);
    if (!block) throw std::bad_alloc();
    auto* ends = static_cast<uint32_t*>(block);
    auto* data = reinterpret_cast<char16_t*>(ends + n);
    uint32_t end = 0;
    int k = 0;
    for (int s = 0; s < SlotCount; ++s) {
        if (!(present & (1u << s))) continue;
        const QStringView v = texts[s];
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!v.isEmpty()) std::memcpy(data + end, v.utf16(), sizeof(char16_t) * size_t(v.size()));
        end += uint32_t(v.size());
        ends[k++] = end;
    }
    m_block.reset(block);
    m_present = present;
}

QStringView InboxRow::text(Slot s) const
{
    if (!has(s)) return {};
    const auto* ends = static_cast<const uint32_t*>(m_block.get());
    // The count of present slots below s is its index in the offset table. With only Phone "123"
    // and Message "hello" stored, the offsets are 3 and 8; Message has one slot below it, so k is
    // 1 and the text is units 3 to 8.
    const int k = std::popcount(m_present & ((1u << s) - 1));
    const auto* data = reinterpret_cast<const char16_t*>(ends + std::popcount(m_present));
    const uint32_t start = k ? ends[k - 1] : 0;
    return QStringView(data + start, qsizetype(ends[k] - start));
}

QString InboxRow::word(int field) const
{
    return m_words[field] == kUnknownWord ? text(Slot(Direction + field)).toString()
                                          : Conversation::knownWord(m_words[field]);
}

bool InboxRow::isInstagram() const
{
    static const int instagram = Conversation::knownWordIndex(u"instagram");
    // An unknown channel holds 0xff, which compares as 255 and so cannot equal a failed lookup's
    // negative index.
    return m_words[Channel - Direction] == instagram;
}

std::optional<qint64> InboxRow::lastMessageAtMs() const
{
    return m_hasAtMs ? std::optional<qint64>(m_atMs) : std::nullopt;
}

std::optional<QStringView> InboxRow::lastMessageAtText() const
{
    return has(At) ? std::optional<QStringView>(text(At)) : std::nullopt;
}

InboxRow::Name InboxRow::displayName() const
{
    if (isInstagram()) {
        // The customer name stands in only when the raw name is absent; a raw name that is present
        // but blank goes on to the handle, then to the participant id.
        const QStringView named = (has(DisplayNameRaw) ? text(DisplayNameRaw) : text(CustomerName)).trimmed();
        if (!named.isEmpty()) return {named, false};
        const QStringView handle = text(ParticipantHandle).trimmed();
        if (!handle.isEmpty()) return {handle, true};
        return {text(ParticipantId).trimmed(), false};
    }
    const QStringView name = text(CustomerName).trimmed();
    return {name.isEmpty() ? text(Phone) : name, false};
}

Conversation InboxRow::conversation() const
{
    Conversation c;
    c.customerPhone = text(Phone).toString();
    if (has(CustomerName)) c.customerName = text(CustomerName).toString();
    c.lastMessage = text(Message).toString();
    if (m_hasAtMs) c.lastMessageAt = BackendTime::text(m_atMs);
    else if (has(At)) c.lastMessageAt = text(At).toString();
    const auto words = wordsOf(c);
    for (int i = 0; i < kWords; ++i) *words[size_t(i)] = word(i);
    c.unreadCount = m_unread;
    const auto extras = extrasOf(c);
    for (size_t i = 0; i < extras.size(); ++i)
        if (has(Slot(ConversationId + i))) *extras[i] = text(Slot(ConversationId + i)).toString();
    if (has(Draft)) c.pendingSuggestion = decodeDraft(text(Draft));
    return c;
}
