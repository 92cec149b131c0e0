/*
 * Builds inbox rows from JSON, makes changed copies of them and works out the two lines of text
 * that name a row. Both fromJson and copyWith pass the direction, mode, status, action and channel
 * texts they set through shared(), so rows holding a known word use one stored copy. Names are
 * cleaned once at reading, which lets the display methods simply choose among them.
 */
#include "model/conversation.h"

#include "model/json_read.h"
#include "utils/shown_name.h"

namespace {
// Must match the number of words below: a larger count would leave empty strings at the end, and
// an empty text would then be taken for a known word.
constexpr int kKnownWordCount = 17;
const QString* knownWords()
{
    // Created on the first call and never destroyed before program exit, so references from
    // knownWord stay valid while rows come and go.
    static const QString words[kKnownWordCount] = {
        QStringLiteral("inbound"),  QStringLiteral("outbound"), QStringLiteral("suggest"),   QStringLiteral("auto"),
        QStringLiteral("human"),    QStringLiteral("off"),      QStringLiteral("open"),      QStringLiteral("closed"),
        QStringLiteral("none"),     QStringLiteral("suggested"), QStringLiteral("sent"),     QStringLiteral("edited"),
        QStringLiteral("dismissed"), QStringLiteral("handoff"),  QStringLiteral("auto_sent"), QStringLiteral("whatsapp"),
        QStringLiteral("instagram"),
    };
    return words;
}

// A name kept as it is shown; one that holds nothing else is no name.
std::optional<QString> shownName(const std::optional<QString>& name)
{
    if (!name) return std::nullopt;
    QString shown = ShownName::of(*name);
    if (shown.isEmpty()) return std::nullopt;
    return shown;
}
} // namespace

// A linear, exact comparison: "inbound" gives 0, "Inbound" gives -1.
int Conversation::knownWordIndex(QStringView text)
{
    const QString* words = knownWords();
    for (int i = 0; i < kKnownWordCount; ++i)
        if (words[i] == text) return i;
    return -1;
}

// The index is not checked. It must lie between 0 and 16, so a -1 from knownWordIndex has to be
// caught first, as shared() does.
const QString& Conversation::knownWord(int index) { return knownWords()[index]; }

QString Conversation::shared(const QString& text)
{
    const int i = knownWordIndex(text);
    // Copying a QString shares its buffer, so returning the stored word lets the freshly decoded
    // text be freed.
    return i < 0 ? text : knownWord(i);
}

std::optional<Conversation> Conversation::fromJson(const QJsonObject& map)
{
    using namespace JsonRead;
    Conversation c;
    // A missing draft, or one that is not an object, leaves the row without a draft; an object
    // that cannot be read rejects the whole row.
    if (const auto draft = object(map, u"pendingSuggestion")) {
        auto read = PendingSuggestion::fromJson(*draft);
        if (!read) return std::nullopt;
        c.pendingSuggestion = std::move(read);
    }
    c.customerPhone = text(map, u"customerPhone");
    // The names are only shown: they are kept as shown, once, when the row is read.
    c.customerName = shownName(nonEmptyText(map, u"customerName"));
    c.lastMessage = text(map, u"lastMessage");
    c.lastMessageAt = optionalText(map, u"lastMessageAt");
    c.lastMessageDirection = shared(text(map, u"lastMessageDirection", QStringLiteral("inbound")));
    c.mode = shared(text(map, u"mode", QStringLiteral("suggest")));
    c.status = shared(text(map, u"status", QStringLiteral("open")));
    c.unreadCount = integer(map, u"unreadCount", 0);
    c.lastAiAction = shared(text(map, u"lastAiAction", QStringLiteral("none")));
    c.channel = shared(text(map, u"channel", QStringLiteral("whatsapp")));
    c.conversationId = optionalText(map, u"conversationId");
    c.participantId = optionalText(map, u"participantId");
    c.participantHandle = shownName(nonEmptyText(map, u"participantHandle"));
    c.displayNameRaw = shownName(nonEmptyText(map, u"displayName"));
    c.avatarRef = optionalText(map, u"avatarRef");
    c.channelAccountId = optionalText(map, u"channelAccountId");
    c.threadId = optionalText(map, u"threadId");
    return c;
}

Conversation Conversation::copyWith(const ConversationUpdate& u) const
{
    Conversation c = *this;
    if (u.lastMessage) c.lastMessage = *u.lastMessage;
    // An update can replace the time but not remove it, because an empty field means "keep".
    if (u.lastMessageAt) c.lastMessageAt = *u.lastMessageAt;
    if (u.lastMessageDirection) c.lastMessageDirection = shared(*u.lastMessageDirection);
    if (u.mode) c.mode = shared(*u.mode);
    if (u.unreadCount) c.unreadCount = *u.unreadCount;
    if (u.lastAiAction) c.lastAiAction = shared(*u.lastAiAction);
    if (u.pendingSuggestion) c.pendingSuggestion = *u.pendingSuggestion;
    // Has to come after the assignment above, since that order is what lets the clear flag win.
    if (u.clearPendingSuggestion) c.pendingSuggestion.reset();
    return c;
}

QString Conversation::displayName() const
{
    if (isInstagram()) {
        // customerName is used only when displayNameRaw is absent. With neither, a handle "ana"
        // gives "@ana", and without a handle the participant id is returned, which may be empty.
        const QString named = displayNameRaw.value_or(customerName.value_or(QString())).trimmed();
        if (!named.isEmpty()) return named;
        const QString handle = participantHandle.value_or(QString()).trimmed();
        if (!handle.isEmpty()) return u'@' + handle;
        return participantId.value_or(QString()).trimmed();
    }
    const QString name = customerName.value_or(QString()).trimmed();
    return name.isEmpty() ? customerPhone : name;
}

QString Conversation::secondaryLine() const
{
    // An Instagram row without a name but with the handle "ana" shows "@ana" both here and in
    // displayName().
    if (!isInstagram()) return customerPhone;
    const QString handle = participantHandle.value_or(QString()).trimmed();
    if (!handle.isEmpty()) return u'@' + handle;
    return participantId.value_or(QString());
}
