// Pictures of the conversation list (unread counts, drafts, modes, an Arabic row, Instagram, the
// AI-off notice, a first page that could not be had) and of the desktop split view with a selected
// conversation.
#include "api/socket_service.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/v2/inbox_page.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"
#include "support/screenshots.h"

#include <QJsonArray>
#include <QTimer>

namespace {

// Feeds the real screens canned conversations so that each picture shows a known state. Both inbox
// helpers give an InboxProvider a backend of lambdas that answer with ready futures, so the list
// needs no server. Each picture makes its inbox, passes it to the screen's constructor and then
// makes the screen its parent, so that deleting the screen deletes the inbox too. Row times are
// counted back from the current UTC time, which keeps their ages the same on whatever day the
// pictures are taken.
QString ago(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
}

QJsonArray sampleRows()
{
    const QJsonObject draft{{"text", "Yes, it ships today."}, {"grounded", true}, {"strongMatch", true}};
    // Newest first, from 40 seconds to 20 days old. The Instagram row is keyed by conversationId
    // and has no customerPhone, and the last row has neither a name nor a mode.
    return {
        QJsonObject{{"customerPhone", "+971 50 123 4567"}, {"customerName", "Amal Haddad"},
                    {"lastMessage", "Is my order ready for pickup?"}, {"lastMessageAt", ago(40)},
                    {"unreadCount", 3}, {"mode", "suggest"}, {"pendingSuggestion", draft}},
        QJsonObject{{"customerPhone", "+966 55 987 6543"}, {"customerName", "محمد العتيبي"},
                    {"lastMessage", "مرحبا، هل الطلب جاهز؟"}, {"lastMessageAt", ago(7 * 60)},
                    {"unreadCount", 1}, {"mode", "auto"}},
        QJsonObject{{"channel", "instagram"}, {"conversationId", "ig-1"}, {"participantHandle", "cyra.shop"},
                    {"displayName", "Cyra Boutique"}, {"lastMessage", "Do you have this in blue?"},
                    {"lastMessageAt", ago(3 * 3600)}, {"mode", "human"}},
        QJsonObject{{"customerPhone", "+44 20 7946 0018"}, {"customerName", "Badr Lane"},
                    {"lastMessage", "Thanks, received it."}, {"lastAiAction", "auto_sent"},
                    {"lastMessageAt", ago(2 * 86400)}, {"mode", "auto"}},
        QJsonObject{{"customerPhone", "+1 415 555 0100"}, {"customerName", "Dana Wu"}, {"lastMessage", ""},
                    {"lastMessageAt", ago(12 * 86400)}, {"mode", "off"}},
        QJsonObject{{"customerPhone", "+49 30 1234"}, {"lastMessage", "Can I change the delivery address?"},
                    {"lastMessageAt", ago(20 * 86400)}, {"unreadCount", 128}},
    };
}

// An inbox that answers every page with the sample rows. Screens only borrow their inbox (the
// console's outlives them), so each picture hands it to the screen it feeds, to go with it.
InboxProvider* sampleInbox(bool aiOn, int total)
{
    InboxProvider::Backend backend;
    ReplyMap page{{"_ok", true}, {"_status", 200}, {"total", total}, {"data", sampleRows()},
                  {"ai", QJsonObject{{"enabled", aiOn}, {"autoReplyEnabled", true}, {"autoReplyAvailable", true}}}};
    // Both arguments are ignored, so a request for a further page gets the same six rows. The
    // reply is captured by value because the lambda outlives this function.
    backend.getConversations = [page](const QString&, int) { return cc::readyFuture(page); };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) {
        return cc::readyFuture(ReplyMap{{"_ok", true}});
    };
    auto* inbox = new InboxProvider(backend);
    inbox->refresh();
    return inbox;
}

// An inbox whose backend cannot be reached.
InboxProvider* unreachableInbox()
{
    InboxProvider::Backend backend;
    backend.getConversations = [](const QString&, int) {
        // Status 0 stands for no HTTP answer at all, as opposed to an error status sent by a
        // server.
        return cc::readyFuture(ReplyMap{{"_ok", false}, {"_status", 0}, {"message", "Network error. Please try again."}});
    };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) {
        return cc::readyFuture(ReplyMap{{"_ok", false}});
    };
    return new InboxProvider(backend);
}

}  // namespace

CC_SCREENSHOT(InboxListLoadFailed, 460, 820)
{
    InboxProvider* inbox = unreachableInbox();
    auto* page = new InboxPage({}, inbox);
    inbox->setParent(page);
    // 48 pixels less than the picture each way: 460 - 412 and 820 - 772.
    page->setFixedSize(412, 772);
    return page;
}

CC_SCREENSHOT(DeskMessagesSplitLoadFailed, 1328, 808)
{
    // The split is given only a pointer, and a static socket still exists when the split is
    // deleted after this function has returned.
    static SocketService socket;
    InboxProvider* inbox = unreachableInbox();
    auto* split = new DeskMessagesSplit(inbox, &socket);
    inbox->setParent(split);
    split->setFixedSize(1280, 760);
    return split;
}

CC_SCREENSHOT(InboxList, 460, 820)
{
    // A total of 40 against six rows tells the list that more conversations exist; the other
    // pictures pass 6, which matches the rows.
    InboxProvider* inbox = sampleInbox(false, 40);
    auto* page = new InboxPage({}, inbox);
    inbox->setParent(page);
    page->setFixedSize(412, 772);
    return page;
}

CC_SCREENSHOT(InboxListAiOn, 460, 560)
{
    InboxProvider* inbox = sampleInbox(true, 6);
    auto* page = new InboxPage({}, inbox);
    inbox->setParent(page);
    page->setFixedSize(412, 512);
    return page;
}

CC_SCREENSHOT(DeskMessagesSplitSelected, 1328, 808)
{
    static SocketService socket;
    InboxProvider* inbox = sampleInbox(true, 6);
    auto* split = new DeskMessagesSplit(inbox, &socket);
    inbox->setParent(split);
    split->setFixedSize(1280, 760);
    // Runs once the event loop turns, after the split has been returned, and reads the first row
    // only then. With the split as context, the call is dropped if the split is deleted first.
    QTimer::singleShot(0, split, [split, inbox] { split->select(inbox->at(0)); });
    return split;
}

CC_SCREENSHOT(DeskMessagesSplitEmpty, 1328, 808)
{
    static SocketService socket;
    InboxProvider* inbox = sampleInbox(false, 6);
    auto* split = new DeskMessagesSplit(inbox, &socket);
    inbox->setParent(split);
    split->setFixedSize(1280, 760);
    return split;
}
