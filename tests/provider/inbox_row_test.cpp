// The inbox's compact rows: every kind of row reads back equal to the record it was made from, and
// its views say what the record says; the instants it keeps as numbers are exactly the texts they came
// as.
#include "provider/inbox_row.h"

#include "support/qt_printers.h"

#include <QDateTime>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// The time ends in milliseconds and Z, the form line-for-line equal to what Qt prints for a UTC
// instant with ISODateWithMs, so rows built here can hold it as a number. Fields not set here, the
// channel among them, stay at the record's defaults.
Conversation wa(const QString& phone, std::optional<QString> name, const QString& message)
{
    Conversation c;
    c.customerPhone = phone;
    c.customerName = std::move(name);
    c.lastMessage = message;
    c.lastMessageAt = QStringLiteral("2024-05-01T10:00:00.000Z");
    return c;
}

// An argument left as nullopt leaves its field absent, while an empty string sets it to an empty
// text; the cases below need both, since a row has to tell them apart.
Conversation ig(std::optional<QString> handle, std::optional<QString> displayName = std::nullopt)
{
    Conversation c;
    c.channel = QStringLiteral("instagram");
    c.conversationId = QStringLiteral("ig-1");
    // The spaces around the id are deliberate: the row has to give the text back untrimmed.
    c.participantId = QStringLiteral(" 1784 ");
    if (handle) c.participantHandle = *handle;
    if (displayName) c.displayNameRaw = *displayName;
    return c;
}

// Takes the record by value and returns the changed copy, so a case can be written as one
// expression inside the table.
template <class F>
Conversation with(Conversation c, F&& change)
{
    change(c);
    return c;
}

// Fills the draft with values that differ from one another and includes an absent score and an
// empty id, so a field that is dropped, swapped or defaulted on the way through a row shows up as
// a difference.
PendingSuggestion fullDraft()
{
    PendingSuggestion d;
    d.text = QString::fromUtf8("نعم، الطلب جاهز 😊");
    d.language = QStringLiteral("ar");
    d.grounded = false;
    // The second reference has no score at all, which must not come back as a score of zero.
    d.knowledgeItemsUsed = {KnowledgeRef{"k1", "Opening hours", 0.82}, KnowledgeRef{"", "No score", std::nullopt}};
    d.topScore = 0.82;
    d.strongMatch = true;
    d.safety = SuggestionSafety{"weak", {"low_retrieval_score", "handoff_rule:refund"}};
    d.aiRequestId = QStringLiteral("req-9");
    return d;
}

} // namespace

// Each record is packed into a row, unpacked again and compared, then the row's views are compared
// with the same record. To cover a new field, add a case that sets it to something other than its
// default; a case left at defaults can't show that the field was lost.
TEST(InboxRow, EveryRowReadsBackAsItCame)
{
    struct Case {
        const char* name;
        Conversation row;
    };
    // 70000 is above 65535, so an offset or length held in 16 bits would wrap to 4464.
    const QString longText(70000, u'x');
    const Case cases[] = {
        {"a default record", Conversation()},
        {"a plain row", wa("+971 50 123", QString("Omar"), "Is order 12 ready?")},
        {"no name", wa("+971 50 123", std::nullopt, "hi")},
        {"an empty name, not an absent one", wa("+971 50 123", QString(""), "hi")},
        {"no phone, no message", wa("", QString("A"), "")},
        {"unknown words kept as sent", with(wa("1", QString("A"), "m"), [](Conversation& c) {
             c.lastMessageDirection = "sideways";
             // Differs from the known word "auto" only in case, so matching known words without
             // regard to case would change the text.
             c.mode = "AUTO";
             // An empty status has to stay empty and not turn into a default.
             c.status = "";
             c.lastAiAction = "rewritten";
             c.channel = "telegram";
         })},
        {"known words in other fields", with(wa("1", QString("A"), "m"), [](Conversation& c) {
             // A word known for one field has to survive in another, so a match must not depend on
             // the field it is usually found in.
             c.mode = "open";
             c.status = "auto";
         })},
        {"no time", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt.reset(); })},
        {"an empty time", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = ""; })},
        {"a time without milliseconds", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "2024-05-01T10:00:00Z"; })},
        {"a time with an offset", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "2024-05-01T14:00:00.000+04:00"; })},
        {"a lower-case zone", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "2024-05-01T10:00:00.000z"; })},
        {"a day that does not exist", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "2023-02-29T10:00:00.000Z"; })},
        {"a year before 1900", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "0001-01-01T00:00:00.000Z"; })},
        {"not a time at all", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "yesterday"; })},
        {"a leap day before the epoch", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.lastMessageAt = "1968-02-29T23:59:59.999Z"; })},
        {"non-Latin texts", wa(QString::fromUtf8("٠٥٠ ١٢٣"), QString::fromUtf8("İSTANBUL 😊 Ωmega"), QString::fromUtf8("مرحبا، هل الطلب جاهز؟"))},
        {"texts holding U+0000", wa("1", QString::fromLatin1("a\0b", 3), QString::fromLatin1("\0", 1))},
        // Past 16-bit offsets; the last message is the one text kept short (a preview, tested below).
        {"long texts", with(wa("1", longText, "m"), [&](Conversation& c) {
             // The draft's text is long as well as the name, so whichever of the two is stored
             // later starts or ends far beyond the first 65535 units.
             PendingSuggestion d;
             d.text = longText;
             c.pendingSuggestion = d;
         })},
        {"counts", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.unreadCount = -3; })},
        {"a plain draft", with(wa("1", QString("A"), "m"), [](Conversation& c) {
             c.pendingSuggestion = PendingSuggestion{.text = "Your order is ready", .grounded = true};
         })},
        {"a draft with every field", with(wa("1", QString("A"), "m"), [](Conversation& c) { c.pendingSuggestion = fullDraft(); })},
        {"an empty draft", with(wa("1", QString("A"), "m"), [](Conversation& c) {
             // The draft has no text, yet it is present: hasPendingSuggestion() must still be
             // true, and the empty language and safety values must come back as they were set.
             c.pendingSuggestion = PendingSuggestion{.language = "", .safety = SuggestionSafety{"", {}}};
         })},
        {"an Instagram row", with(ig(QString("Shop.One"), QString("Shop")), [](Conversation& c) {
             c.customerName = "Name";
             c.avatarRef = "av-1";
             c.channelAccountId = "acc";
             c.threadId = "t-1";
             c.pendingSuggestion = fullDraft();
         })},
        {"Instagram texts present but empty", with(ig(QString(""), QString("")), [](Conversation& c) {
             // Present but empty, so the has_value() check on conversationId fails if the row
             // treats an empty id as none.
             c.conversationId = "";
             c.avatarRef = "";
         })},
        {"an Instagram row with no handle", ig(std::nullopt)},
    };
    for (const Case& c : cases) {
        const InboxRow row(c.row);
        const Conversation back = row.conversation();
        EXPECT_EQ(back, c.row) << c.name;
        // Presence is checked apart from the text because an absent name and an empty one look the
        // same through the views further down.
        EXPECT_EQ(back.customerName.has_value(), c.row.customerName.has_value()) << c.name;
        EXPECT_EQ(back.lastMessageAt, c.row.lastMessageAt) << c.name;
        EXPECT_EQ(back.pendingSuggestion, c.row.pendingSuggestion) << c.name;
        EXPECT_EQ(back.conversationId.has_value(), c.row.conversationId.has_value()) << c.name;

        // The views the list reads say what the record says.
        EXPECT_EQ(row.customerPhone(), c.row.customerPhone) << c.name;
        // A view has no way to say "absent", so an absent text is expected to read as an empty
        // one; Qt compares null and empty strings as equal.
        EXPECT_EQ(row.customerName(), c.row.customerName.value_or(QString())) << c.name;
        EXPECT_EQ(row.lastMessage(), c.row.lastMessage) << c.name;
        EXPECT_EQ(row.participantHandle(), c.row.participantHandle.value_or(QString())) << c.name;
        EXPECT_EQ(row.conversationId(), c.row.conversationId.value_or(QString())) << c.name;
        EXPECT_EQ(row.avatarRef(), c.row.avatarRef.value_or(QString())) << c.name;
        EXPECT_EQ(row.isInstagram(), c.row.isInstagram()) << c.name;
        EXPECT_EQ(row.unreadCount(), c.row.unreadCount) << c.name;
        EXPECT_EQ(row.hasPendingSuggestion(), c.row.pendingSuggestion.has_value()) << c.name;
        const InboxRow::Name name = row.displayName();
        // The row gives the @ as a flag beside the text, so the name can be viewed without
        // building a new string; joined, the two must equal the record's own display name.
        EXPECT_EQ((name.at ? QStringLiteral("@") : QString()) + name.text.toString(), c.row.displayName()) << c.name;
        // A time is held as an instant only when it reads back as that very text.
        if (const auto ms = row.lastMessageAtMs()) {
            // Printing the instant must give the original text. "2024-05-01T10:00:00Z" would print
            // with ".000" added, and "14:00:00.000+04:00" would print as "10:00:00.000Z", so such
            // times have to be kept as text. The 1968 leap day is the instant -57974400001, where
            // rounding the day towards zero instead of down would land on 1 March.
            EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODateWithMs), *c.row.lastMessageAt)
                << c.name;
            EXPECT_FALSE(row.lastMessageAtText()) << c.name;
        } else {
            // Without an instant, the text is present exactly when the record had a time: an empty
            // time still counts as one, a missing time gives neither.
            EXPECT_EQ(row.lastMessageAtText().has_value(), c.row.lastMessageAt.has_value()) << c.name;
        }
    }
}

// Compares the addresses of the characters, not their values: equal words in separate buffers
// would pass a comparison by value, but would cost an allocation for each record read back.
TEST(InboxRow, KnownWordsComeBackAsTheSharedCopy)
{
    Conversation c = wa("1", QString("A"), "m");
    c.mode = QString::fromUtf8("auto");  // an own copy of a known word
    const Conversation back = InboxRow(c).conversation();
    EXPECT_EQ(back.mode.constData(), Conversation::shared(QStringLiteral("auto")).constData());
    EXPECT_EQ(back.channel.constData(), Conversation::shared(QStringLiteral("whatsapp")).constData());
}

// The limit counts code points, while QString counts UTF-16 units, in which the emoji takes two.
// With n as the limit, the case of pairs across the cut keeps n + 1 units and the case of all
// pairs keeps 2n.
TEST(InboxRow, ALongLastMessageIsKeptAsAPreviewCutAtACharacter)
{
    const int n = InboxRow::kPreviewCodePoints;
    const QString emoji = QString::fromUtf8("😊");
    struct Case {
        const char* name;
        QString message;
        QString kept;
    };
    const Case cases[] = {
        {"short", QStringLiteral("See you at 4"), QStringLiteral("See you at 4")},
        {"exactly the preview", QString(n, u'a'), QString(n, u'a')},
        {"megabytes", QString(4 * 1024 * 1024, u'b'), QString(n, u'b')},
        // 299 letters and then pairs: the 300th character is a whole pair, never half of one.
        {"pairs across the cut", QString(n - 1, u'c') + emoji + emoji, QString(n - 1, u'c') + emoji},
        {"all pairs", emoji.repeated(n + 5), emoji.repeated(n)},
    };
    for (const Case& c : cases) {
        const InboxRow row(wa("971500000001", QString("A"), c.message));
        EXPECT_EQ(row.lastMessage().toString(), c.kept) << c.name;
        // The record read back holds the cut text too, so the round trip is exact only for
        // messages within the limit; that is why the cases of the first test keep their messages
        // short.
        EXPECT_EQ(row.conversation().lastMessage, c.kept) << c.name;
    }
}
