#pragma once
// The compact form in which the inbox keeps each of its rows, tens of thousands of them: every text
// of the row (and its draft, encoded) in one heap block of UTF-16 units, so that the list reads and
// searches views of them without allocating; the time as an instant when it is written the way the
// backend writes it ("2024-05-01T10:00:00.000Z"), as its own text otherwise; the known words of the
// direction, mode, status, last AI action and channel as indices, any other word as its text. The
// full record is made when a reader asks (conversation()), and reads back equal to the one stored,
// but for a last message beyond the preview's length, which is cut there.
#include "model/conversation.h"

#include <QStringView>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

class InboxRow {
public:
    // The last message is kept as its first this many code points: a backend that sends megabytes
    // of text in one message costs the list a preview's worth.
    static constexpr int kPreviewCodePoints = 300;

    explicit InboxRow(const Conversation& conversation);

    Conversation conversation() const;

    // Views of the row's texts, valid until the row is replaced; an absent text reads as "".
    QStringView customerPhone() const { return text(Phone); }
    QStringView customerName() const { return text(CustomerName); }
    QStringView lastMessage() const { return text(Message); }
    QStringView conversationId() const { return text(ConversationId); }
    QStringView participantId() const { return text(ParticipantId); }
    QStringView participantHandle() const { return text(ParticipantHandle); }
    QStringView displayNameRaw() const { return text(DisplayNameRaw); }
    QStringView avatarRef() const { return text(AvatarRef); }
    bool isInstagram() const;
    int unreadCount() const { return m_unread; }
    bool hasPendingSuggestion() const { return has(Draft); }

    // The last message's time: as milliseconds since the epoch when the row holds it as an instant,
    // otherwise as the text it came as (nothing when it has none).
    std::optional<qint64> lastMessageAtMs() const;
    std::optional<QStringView> lastMessageAtText() const;
    // The last message's time in milliseconds since the epoch, whichever way it is held, read once
    // (any ISO 8601 form); nothing when it has none or it does not read.
    std::optional<qint64> lastMessageTime() const
    {
        return m_hasAtMs || m_atRead ? std::optional<qint64>(m_atMs) : std::nullopt;
    }

    // What Conversation::displayName() shows, without making it: the text, trimmed, and whether an
    // "@" stands before it (an Instagram handle).
    struct Name {
        QStringView text;
        bool at = false;
    };
    Name displayName() const;


private:
    // The texts in the block, in this order; only those present are stored, so a row pays for the
    // slot of a text it has.
    enum Slot : uint8_t {
        Phone, CustomerName, Message, At, Direction, Mode, Status, AiAction, Channel, ConversationId, ParticipantId,
        ParticipantHandle, DisplayNameRaw, AvatarRef, ChannelAccountId, ThreadId, Draft, SlotCount
    };
    // The five known-word fields, in the order of their slots from Direction.
    static constexpr int kWords = 5;
    static constexpr uint8_t kUnknownWord = 0xff;  // the word is the text in its slot

    bool has(Slot s) const { return m_present & (1u << s); }
    QStringView text(Slot s) const;
    QString word(int field) const;

    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    // The end offsets of the present slots (uint32 each), then their UTF-16 units.
    std::unique_ptr<void, Free> m_block;
    qint64 m_atMs = 0;
    uint32_t m_present = 0;  // bit per slot
    int32_t m_unread = 0;
    uint8_t m_words[kWords] = {};  // Conversation::knownWord indices, or kUnknownWord
    bool m_hasAtMs = false;
    bool m_atRead = false;  // m_atMs is the time that the text in the At slot reads as
};
