#include "pages/v2/conversation_controller.h"

#include "api/api_service.h"
#include "pages/v2/media_attachment_controller.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"

#include <QDateTime>
#include <QJsonObject>

namespace {

const QString kInstagram = QStringLiteral("instagram");

// Continues with the result only while `context` lives.
template <class T, class F>
void then(QFuture<T> future, QObject* context, F&& fn)
{
    cc::whenDone(future, context, [fn = std::forward<F>(fn)](QFuture<T> f) mutable {
        if constexpr (std::is_void_v<T>) {
            fn();
        } else {
            fn(f.result());
        }
    });
}

QString textOf(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

QString digits(const QString& text) { return InboxProvider::_digitsOnly(text); }

// A chat send counts as done only when the backend accepted it and said so: a refusal whose text
// happens to contain "success" ("Unsuccessful ...") is not done.
bool chatSendDone(const MessageSendResult& r)
{
    const QString t = r.text.toLower();
    return r.accepted && (t.contains(u"success") || t.contains(u"background"));
}

QString replyText(const ReplyMap& reply, const QString& key)
{
    const QJsonValue v = reply.value(key);
    return v.isUndefined() || v.isNull() ? QString() : textOf(v);
}

// The reply's "error", else its "message", else the fallback.
QString errorOrMessage(const ReplyMap& reply, const QString& fallback)
{
    if (reply.contains(u"error") && !reply.value(u"error").isNull()) return replyText(reply, QStringLiteral("error"));
    if (reply.contains(u"message") && !reply.value(u"message").isNull())
        return replyText(reply, QStringLiteral("message"));
    return fallback;
}

QString messageOr(const ReplyMap& reply, const QString& fallback)
{
    if (reply.contains(u"message") && !reply.value(u"message").isNull())
        return replyText(reply, QStringLiteral("message"));
    return fallback;
}

bool igSendDone(const ReplyMap& reply) { return Reply::ok(reply) && reply.value(u"success") != QJsonValue(false); }

// The draft's outcome, for the conversation's channel.
QFuture<ReplyMap> resolveDraft(bool ig, const QString& id, const QString& phone, const QString& action,
                               const QString& aiRequestId, const std::optional<QString>& finalText = std::nullopt)
{
    return ig ? APIService::igResolveSuggestion(id, action, aiRequestId, finalText)
              : APIService::resolveSuggestion(phone, action, aiRequestId, finalText);
}

ThreadMessage echo(const QString& direction, const QString& text, const QString& type, bool media,
                   const QString& status, const QString& at, bool autoSent = false)
{
    ThreadMessage m;
    m.direction = direction;
    m.text = text;
    m.messageType = type;
    m.hasMedia = media;
    m.status = status;
    m.at = at;
    m.autoSent = autoSent;
    return m;
}

ThreadMessage outboundText(const QString& text, const QString& status, const QString& at)
{
    return echo(QStringLiteral("outbound"), text, QStringLiteral("TEXT"), false, status, at);
}

} // namespace

// The handler a controller installs in one slot: the saved handler first, then the controller's
// own, which runs only while it lives. The tag tells a controller's own handler from any other.
struct ConversationController::SlotHandler {
    QPointer<ConversationController> owner;
    quint64 tag = 0;
    SocketHandler previous;
    Handle handle = nullptr;

    void operator()(const QJsonValue& payload) const
    {
        // Copies: the saved handler may replace the slot that holds this one.
        const SocketHandler prev = previous;
        const QPointer<ConversationController> self = owner;
        const Handle h = handle;
        if (prev) prev(payload);
        if (self && !self->m_disposed) (self.data()->*h)(payload);
    }
};

ConversationController::ConversationController(Params params, InboxProvider* inbox, SocketService* socket,
                                               QObject* parent)
    : QObject(parent), m_params(std::move(params)), m_inbox(inbox), m_socket(socket)
{
    static quint64 nextTag = 0;
    m_tag = ++nextTag;
    m_mode = m_params.initialMode;
    m_attach = new MediaAttachmentController(
        [this](const MediaAttachmentList&) {
            if (!m_disposed) emit attachmentsChanged();
        },
        this);
    hookLive();
    // Messages that arrived while the socket was down were never pushed: reload and mark read.
    if (m_socket) connect(m_socket, &SocketService::reconnected, this, [this] {
        if (!m_disposed) load(true);
    });
}

ConversationController::~ConversationController() { dispose(); }

void ConversationController::dispose()
{
    if (m_disposed) return;
    m_disposed = true;
    unhookLive();
    m_attach->dispose();
}

QString ConversationController::unsentKey() const
{
    return UnsentReplies::keyOf(m_params.channel, m_params.phone, m_params.conversationId);
}

QString ConversationController::nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// ---- the live slots -----------------------------------------------------------------------

void ConversationController::hookLive()
{
    if (!m_socket) return;
    const auto install = [this](SocketHandler& slot, SocketHandler& saved, Handle handle) {
        saved = slot;
        slot = SlotHandler{this, m_tag, saved, handle};
    };
    install(m_socket->onMessage, m_prevOnMessage, &ConversationController::handleLive);
    install(m_socket->onAiSuggestionReady, m_prevOnAiSuggestionReady, &ConversationController::handleSuggestionLive);
    install(m_socket->onAiAutoSent, m_prevOnAiAutoSent, &ConversationController::handleAutoSentLive);
}

void ConversationController::unhookLive()
{
    if (!m_socket) return;
    // Only a slot that still holds this controller's own handler gets the saved one back: one
    // installed after it (by another screen) stays, and keeps calling through ours, which then just
    // forwards.
    const auto restore = [this](SocketHandler& slot, const SocketHandler& saved) {
        const auto* mine = slot.target<SlotHandler>();
        if (!mine || mine->tag != m_tag) return;
        // A saved handler of one that has closed meanwhile only forwards: give back what it saved.
        SocketHandler back = saved;
        while (const auto* closed = back.target<SlotHandler>()) {
            if (closed->owner && !closed->owner->m_disposed) break;
            SocketHandler next = closed->previous;
            back = std::move(next);
        }
        slot = std::move(back);
    };
    restore(m_socket->onMessage, m_prevOnMessage);
    restore(m_socket->onAiSuggestionReady, m_prevOnAiSuggestionReady);
    restore(m_socket->onAiAutoSent, m_prevOnAiAutoSent);
}

bool ConversationController::matchesIg(const QJsonObject& event) const
{
    const QString participant = textOf(event.value(u"participantId"));
    return textOf(event.value(u"channel")) == kInstagram && !participant.isEmpty() &&
           participant == m_params.participantId.value_or(QString());
}

bool ConversationController::matchesPhone(const QString& value) const
{
    const QString key = digits(value);
    return !key.isEmpty() && key == digits(m_params.phone);
}

void ConversationController::handleLive(const QJsonValue& payload)
{
    if (!payload.isObject()) return;
    const QJsonObject event = payload.toObject();
    if (isInstagram()) {
        if (!matchesIg(event)) return;
        // The reload brings the new message and marks the thread read.
        load(true);
        if (m_threadLoaded && !igId().isEmpty() && m_inbox) m_inbox->markReadLocallyById(igId());
        return;
    }
    QString from = digits(textOf(event.value(u"fromPhone")));
    if (from.isEmpty()) from = digits(textOf(event.value(u"from")));
    if (!matchesPhone(from)) return;
    append(echo(QStringLiteral("inbound"), textOf(event.value(u"body")), QStringLiteral("conversation"), false,
                QStringLiteral("received"), nowText()));
    // A thread that never loaded was not read: the messages before this one were never shown.
    if (!m_threadLoaded) return;
    APIService::markConversationRead(m_params.phone);
    if (m_inbox) m_inbox->markReadLocally(m_params.phone);
}

void ConversationController::handleSuggestionLive(const QJsonValue& payload)
{
    if (!payload.isObject()) return;
    const QJsonObject event = payload.toObject();
    if (isInstagram() ? !matchesIg(event) : !matchesPhone(textOf(event.value(u"customerPhone")))) return;
    const auto draft = PendingSuggestion::fromJson(event);
    if (!draft) return;
    m_pending = draft;
    m_lastAiAction = QStringLiteral("suggested");
    const QString mode = textOf(event.value(u"mode"));
    if (!mode.isEmpty()) m_mode = mode;
    emit changed();
}

void ConversationController::handleAutoSentLive(const QJsonValue& payload)
{
    if (!payload.isObject()) return;
    const QJsonObject event = payload.toObject();
    if (!matchesPhone(textOf(event.value(u"customerPhone")))) return;
    m_pending.reset();
    m_lastAiAction = QStringLiteral("auto_sent");
    emit changed();
    append(echo(QStringLiteral("outbound"), textOf(event.value(u"text")), QStringLiteral("TEXT"), false,
                QStringLiteral("SENT"), nowText(), true));
}

// ---- loading --------------------------------------------------------------------------------

std::optional<ConversationThread> ConversationController::readThread(const ReplyMap& reply)
{
    if (!Reply::loaded(reply)) return std::nullopt;
    return ConversationThread::fromJson(reply);
}

bool ConversationController::applyThread(const ReplyMap& reply)
{
    const auto thread = readThread(reply);
    if (!thread) return false;
    m_messages = thread->messages;
    if (thread->conversation) {
        m_mode = thread->conversation->mode;
        m_pending = thread->conversation->pendingSuggestion;
        m_lastAiAction = thread->conversation->lastAiAction;
    }
    // The Instagram reply's AI switches are the instance's too, so they reach the inbox as well.
    if (thread->ai && m_inbox) m_inbox->setInstanceAiLocally(*thread->ai);
    return true;
}

QFuture<void> ConversationController::load(bool silent)
{
    if (m_disposed) return cc::readyFuture();
    const quint64 generation = ++m_loadGeneration;
    if (!silent && !m_loading) {
        m_loading = true;
        emit changed();
    }
    if (isInstagram()) return loadIg(silent, generation);
    cc::Deferred<void> done;
    const QString phone = m_params.phone;
    then(APIService::getConversationThread(phone), this, [this, done, phone, generation](const ReplyMap& reply) {
        // A newer load asked later: its reply is the one to show, and it marks the thread read.
        if (m_disposed || generation != m_loadGeneration) return done.resolve();
        const bool ok = applyThread(reply);
        m_loading = false;
        m_threadLoaded = m_threadLoaded || ok;
        emit loaded(ok);
        // Only a thread the operator was shown is marked read.
        if (!ok) return done.resolve();
        then(APIService::markConversationRead(phone), this, [this, done, phone](const ReplyMap&) {
            if (!m_disposed && m_inbox) m_inbox->markReadLocally(phone);
            done.resolve();
        });
    });
    return done.future();
}

QFuture<void> ConversationController::loadIg(bool silent, quint64 generation)
{
    const QString id = igId();
    if (id.isEmpty()) {
        // Nothing to ask for: an empty thread, not a failed one.
        m_loading = false;
        emit changed();
        return cc::readyFuture();
    }
    cc::Deferred<void> done;
    then(APIService::igGetConversationThread(id), this, [this, done, id, silent, generation](const ReplyMap& reply) {
        if (m_disposed || generation != m_loadGeneration) return done.resolve();
        const bool ok = applyThread(reply);
        m_loading = false;
        m_threadLoaded = m_threadLoaded || ok;
        emit loaded(ok);
        if (!ok && !silent) emit failed(QStringLiteral("Couldn't load this conversation. Pull to refresh."));
        if (!ok) return done.resolve();
        then(APIService::igMarkConversationRead(id), this, [this, done, id](const ReplyMap&) {
            if (!m_disposed && m_inbox) m_inbox->markReadLocallyById(id);
            done.resolve();
        });
    });
    return done.future();
}

// ---- the composer ----------------------------------------------------------------------------

void ConversationController::append(ThreadMessage message)
{
    m_messages.append(std::move(message));
    emit messageAppended(m_messages.constLast());
}

void ConversationController::removeEcho(const ThreadMessage& sent)
{
    // The last equal bubble: the echo is the newest of its kind.
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i)
        if (m_messages[i] == sent) {
            m_messages.removeAt(i);
            emit messageRemoved(int(i));
            return;
        }
}

void ConversationController::setSending(bool sending)
{
    m_sending = sending;
    emit changed();
}

QFuture<void> ConversationController::send(const QString& text)
{
    if (m_disposed || m_sending || (text.isEmpty() && !m_attach->hasAttachments())) return cc::readyFuture();
    if (isInstagram()) return sendIg(text);
    return sendWhatsApp(text);
}

QFuture<void> ConversationController::sendWhatsApp(const QString& text)
{
    setSending(true);
    const QString at = nowText();
    const MediaAttachmentList held = m_attach->attachments();
    const QString phone = m_params.phone;
    cc::Deferred<void> done;

    // Ends the send: with `failure` the operator is told, and what was not sent stays held.
    auto finish = [this, done](const std::optional<QString>& failure) {
        setSending(false);
        if (failure) emit failed(*failure);
        done.resolve();
    };
    auto sendText = [this, text, phone, at, finish] {
        if (text.isEmpty()) return finish(std::nullopt);
        const QPointer<ConversationController> self(this);
        const QPointer<InboxProvider> inbox = m_inbox;
        const QString key = unsentKey();
        // Not bound to the screen: a reply that went out is no longer kept as unsent, also when the
        // screen closed while it was on its way (the shell dropped), so it is never offered again.
        cc::onResult(APIService::sendMessageResult(phone, text), [=](const MessageSendResult& r) {
            const bool done = chatSendDone(r);
            if (done && inbox) inbox->unsentReplies().sent(key, text);
            if (!self || self->m_disposed) return;
            if (!done) return finish(r.text);
            self->append(outboundText(text, QStringLiteral("SENT"), at));
            emit self->composerText(text, true);
            finish(std::nullopt);
        });
    };
    // One attachment after another, never in parallel. The chain holds itself only through the
    // send in flight, so it goes when the send ends however it ends (also when the screen closed).
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, held, phone, at, sendText, finish, self = std::weak_ptr(step)](int i) {
        if (i == held.size()) {
            m_attach->clearAttachments();
            return sendText();
        }
        const auto a = held[i];
        then(APIService::sendMessageAttachmentResult(phone, a->caption, a->path, 2), this,
             [this, a, at, i, held, finish, step = self.lock()](const MessageSendResult& r) {
                 if (m_disposed) return;
                 if (!r.accepted) {
                     // The attachments already sent leave the held list; the rest and the text stay.
                     for (int k = 0; k < i; ++k) {
                         const auto all = m_attach->attachments();
                         for (int j = 0; j < all.size(); ++j)
                             if (all[j] == held[k]) {
                                 m_attach->removeAttachment(j);
                                 break;
                             }
                     }
                     return finish(r.text);
                 }
                 const QString shown = a->caption.isEmpty() ? u'[' + a->type + u']' : a->caption;
                 append(echo(QStringLiteral("outbound"), shown, QStringLiteral("DOCUMENT"), true,
                             QStringLiteral("SENT"), at));
                 (*step)(i + 1);
             });
    };
    (*step)(0);
    return done.future();
}

QFuture<void> ConversationController::sendIg(const QString& text)
{
    if (text.isEmpty()) return cc::readyFuture();
    const QString id = igId();
    if (id.isEmpty()) {
        emit failed(QStringLiteral("Can't reply — this conversation isn't addressable."));
        return cc::readyFuture();
    }
    const ThreadMessage sent = outboundText(text, QStringLiteral("queued"), nowText());
    setSending(true);
    append(sent);
    emit composerText(text, true);
    cc::Deferred<void> done;
    const QPointer<ConversationController> self(this);
    const QPointer<InboxProvider> inbox = m_inbox;
    const QString key = unsentKey();
    const quint64 session = inbox ? inbox->unsentReplies().session() : 0;
    cc::onResult(APIService::igReply(id, text), [=](const ReplyMap& reply) {
        if (!self || self->m_disposed) {
            // The composer gave the text up when the reply left; a refused one is kept again for
            // when the conversation is opened next.
            if (!igSendDone(reply) && inbox) inbox->unsentReplies().refused(key, text, session);
            return done.resolve();
        }
        if (igSendDone(reply)) {
            self->setSending(false);
            // The reload puts the backend's message with its real status in place of the echo.
            then(self->load(true), self.data(), [done] { done.resolve(); });
            return;
        }
        self->removeEcho(sent);
        emit self->composerText(text, false);
        self->setSending(false);
        emit self->failed(errorOrMessage(reply, QStringLiteral("Couldn't send — try again.")));
        done.resolve();
    });
    return done.future();
}

// ---- the draft actions -----------------------------------------------------------------------

std::optional<PendingSuggestion> ConversationController::takeForSend(const PendingSuggestion& draft)
{
    std::optional<PendingSuggestion> newer;
    if (m_pending && m_pending->aiRequestId != draft.aiRequestId) newer = m_pending;
    m_pending.reset();
    return newer;
}

QFuture<void> ConversationController::sendSuggestion(const PendingSuggestion& draft, const QString& text, bool edited)
{
    if (m_disposed || text.trimmed().isEmpty()) return cc::readyFuture();
    const QString action = edited ? QStringLiteral("edited") : QStringLiteral("sent");
    const std::optional<QString> finalText = edited ? std::optional<QString>(text) : std::nullopt;
    const bool ig = isInstagram();
    const QString id = igId();
    const QString phone = m_params.phone;
    if (ig && id.isEmpty()) {
        emit failed(QStringLiteral("Can't send — this conversation isn't addressable."));
        return cc::readyFuture();
    }

    // The text goes out as an ordinary message first: whether it went, and what to say if not.
    using Outcome = std::pair<bool, QString>;
    const QFuture<Outcome> sending =
        ig ? cc::mapFuture(APIService::igReply(id, text),
                           [](const ReplyMap& r) -> Outcome {
                               return {igSendDone(r), errorOrMessage(r, QStringLiteral("Couldn't send — try again."))};
                           })
           : cc::mapFuture(APIService::sendMessageResult(phone, text),
                           [](const MessageSendResult& r) -> Outcome { return {chatSendDone(r), r.text}; });
    const ThreadMessage sent = outboundText(text, ig ? QStringLiteral("queued") : QStringLiteral("SENT"), nowText());
    const auto newer = takeForSend(draft);
    emit changed();
    append(sent);

    cc::Deferred<void> done;
    const QPointer<ConversationController> self(this);
    const auto alive = [self] { return self && !self->m_disposed; };
    // Not bound to the controller: a draft whose text went out is resolved even when the screen has
    // closed, so the backend never offers it again.
    cc::onResult(sending, [=](const Outcome& outcome) {
        if (!outcome.first) {
            if (alive()) {
                self->removeEcho(sent);
                // The draft comes back, unless a newer one arrived before or during the send.
                if (!self->m_pending) self->m_pending = newer ? newer : draft;
                emit self->changed();
                emit self->failed(outcome.second);
            }
            return done.resolve();
        }
        cc::onResult(resolveDraft(ig, id, phone, action, draft.aiRequestId, finalText), [=](const ReplyMap& reply) {
            if (!alive()) return done.resolve();
            emit self->draftSettled();
            self->clearRowDraft(action);
            if (!self->m_pending) self->m_pending = newer;
            if (ig) {
                // The reload shows the message with its real status and any newer draft.
                then(self->load(true), self, [done] { done.resolve(); });
                return;
            }
            self->adoptNewerFromResolve(reply);
            emit self->changed();
            done.resolve();
        });
    });
    return done.future();
}

void ConversationController::adoptNewerFromResolve(const ReplyMap& reply)
{
    if (!Reply::ok(reply) || reply.value(u"cleared") != QJsonValue(false)) return;
    const QJsonValue conversation = reply.value(u"conversation");
    if (!conversation.isObject()) return;
    const QJsonValue next = conversation.toObject().value(u"pendingSuggestion");
    if (!next.isObject()) return;
    if (const auto draft = PendingSuggestion::fromJson(next.toObject())) m_pending = draft;
}

QFuture<void> ConversationController::regenerateSuggestion()
{
    if (m_disposed) return cc::readyFuture();
    if (isInstagram()) {
        emit failed(QStringLiteral("Redraft isn't available for Instagram yet — the AI will draft again on the next message."));
        return cc::readyFuture();
    }
    cc::Deferred<void> done;
    then(APIService::regenerateSuggestion(m_params.phone), this, [this, done](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        const QJsonValue suggestion = reply.value(u"suggestion");
        if (Reply::ok(reply) && suggestion.isObject()) {
            if (const auto draft = PendingSuggestion::fromJson(suggestion.toObject())) {
                m_pending = draft;
                emit changed();
                return done.resolve();
            }
        }
        const QString skipped = replyText(reply, QStringLiteral("skipped"));
        if (skipped == u"no_knowledge") {
            emit failed(QStringLiteral("Couldn't draft — nothing in your knowledge matched."));
        } else if (skipped == u"budget") {
            emit failed(QStringLiteral("Daily AI limit reached. Try again tomorrow."));
        } else if (skipped == u"opted_out") {
            emit failed(QStringLiteral("This customer has opted out of messages."));
        } else {
            emit failed(messageOr(reply, QStringLiteral("Couldn't regenerate — try again.")));
        }
        done.resolve();
    });
    return done.future();
}

QFuture<void> ConversationController::dismissSuggestion(const PendingSuggestion& draft)
{
    if (m_disposed) return cc::readyFuture();
    m_pending.reset();
    emit changed();
    cc::Deferred<void> done;
    const auto resolving = resolveDraft(isInstagram(), igId(), m_params.phone, QStringLiteral("dismissed"), draft.aiRequestId);
    then(resolving, this, [this, done](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        if (!m_pending) emit draftSettled();
        clearRowDraft(QStringLiteral("dismissed"));
        adoptNewerFromResolve(reply);
        emit changed();
        done.resolve();
    });
    return done.future();
}

QFuture<void> ConversationController::handoffSuggestion(const PendingSuggestion& draft)
{
    if (m_disposed) return cc::readyFuture();
    cc::Deferred<void> done;
    const auto resolving = resolveDraft(isInstagram(), igId(), m_params.phone, QStringLiteral("handoff"), draft.aiRequestId);
    then(resolving, this, [this, done](const ReplyMap& reply) {
        if (m_disposed) return done.resolve();
        if (!Reply::ok(reply)) {
            emit failed(messageOr(reply, QStringLiteral("Couldn't hand off — try again.")));
            return done.resolve();
        }
        m_mode = QStringLiteral("human");
        m_pending.reset();
        emit draftSettled();
        emit changed();
        clearRowDraft(QStringLiteral("escalated"));
        setRowMode(QStringLiteral("human"));
        done.resolve();
    });
    return done.future();
}

void ConversationController::clearRowDraft(const QString& lastAiAction)
{
    if (!m_inbox) return;
    if (isInstagram()) {
        m_inbox->clearSuggestionLocallyById(igId(), lastAiAction);
    } else {
        m_inbox->clearSuggestionLocally(m_params.phone, lastAiAction);
    }
}

void ConversationController::setRowMode(const QString& mode)
{
    if (!m_inbox) return;
    if (isInstagram()) {
        m_inbox->setModeLocallyById(igId(), mode);
    } else {
        m_inbox->setModeLocally(m_params.phone, mode);
    }
}

// ---- the mode ---------------------------------------------------------------------------------

void ConversationController::setMode(const QString& mode)
{
    if (m_disposed || mode == m_mode) return;
    const auto reply = isInstagram() ? APIService::setIgConversationMode(igId(), mode)
                                     : APIService::setConversationMode(m_params.phone, mode);
    then(reply, this, [this, mode](const ReplyMap& r) {
        if (m_disposed) return;
        if (!Reply::ok(r)) return emit failed(messageOr(r, QStringLiteral("Couldn't change the mode.")));
        m_mode = mode;
        emit changed();
        setRowMode(mode);
    });
}
