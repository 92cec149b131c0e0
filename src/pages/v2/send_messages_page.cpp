/*
 * Builds the compose screen and drives a bulk send as a chain of asynchronous backend calls. A
 * press enters at _sendMessage, which builds the recipient list, passes through
 * _confirmRiskBeforeSend when two or more contacts or numbers are addressed, and goes on to _send.
 * From there _sendNext calls itself from each reply until _sendDone or _sendFailed ends the run.
 * The flags m_checking, _isSending and _messageSent hold the stage; _showView turns the last two
 * into what is visible, so they are set before it is called. The strip, the attach button and the
 * send share one attachment controller, which has to exist before the views are built.
 */
#include "pages/v2/send_messages_page.h"

#include "api/bulk_schedule_endpoints.h"
#include "api/conversation_endpoints.h"
#include "pages/v2/media_attachment_button.h"
#include "pages/v2/media_attachment_preview.h"
#include "pages/v2/shared_service.h"
#include "platform/dialogs.h"
#include "platform/flow_layout.h"
#include "platform/future_utils.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "utils/progress_hud.h"
#include "utils/shown_name.h"
#include "widgets/cc_background.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_common.h"
#include "widgets/cc_overlay.h"
#include "widgets/cc_send_button.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Blanks and "+" go from every number; "@g.us" from group ids as well.
QString cleaned(QString value, bool group)
{
    // Only these exact characters go: "+1 555 0100" becomes "15550100", but "555-0100" keeps its
    // dash and a tab stays in place.
    if (group) value.remove(QStringLiteral("@g.us"));
    value.remove(u' ');
    value.remove(u'+');
    return value;
}

StyledLabel* caption(const QString& text, QWidget* parent)
{
    return new StyledLabel(text.toUpper(), AppType::overline().withColor(AppColors::muted), parent);
}

// The rounded cream box of an input: the box is the field's one frame.
QWidget* inputBox(QPlainTextEdit* input, const QString& name, int radius, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // The name doubles as the style sheet's selector, so the border and background apply to the
    // box and not to the input inside it.
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                           .arg(name, AppColors::panel.name(), AppColors::hairline.name())
                           .arg(radius));
    // Never lower than its corners: a style sheet's radius above half the height draws square.
    box->setMinimumHeight(2 * radius);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(14, 6, 14, 6);
    input->setParent(box);
    input->setFrameShape(QFrame::NoFrame);
    input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; padding: 0; }")
                             .arg(AppColors::ink.name()));
    // Tab moves on to the next control instead of typing a tab into a number or a message.
    input->setTabChangesFocus(true);
    input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(input);
    return box;
}

} // namespace

// ---- pure parts

SendMessageScreen::Built SendMessageScreen::buildRecipients(const Recipients& from, const QString& typedNumbers)
{
    QStringList entries;
    // The flag picks the source, not the presence of a list: on the group tab with no groups the
    // result is kNoRecipients, and typed numbers are not looked at.
    if (from.isGroupTab) {
        for (const Entry& group : from.groups.value_or(QList<Entry>{})) entries << cleaned(group.value(QStringLiteral("id")), true);
    } else if (from.contacts) {
        for (const Entry& contact : *from.contacts) entries << cleaned(contact.value(QStringLiteral("phoneNumber")), false);
    } else {
        // Only a truly empty field gives kNoNumbers. A field of blanks and line breaks passes
        // here, trims to one empty line, loses it in the loop below and ends as kNoRecipients.
        if (typedNumbers.isEmpty()) return {{}, kNoNumbers};
        for (const QString& line : typedNumbers.trimmed().split(u'\n')) entries << cleaned(line, false);
    }
    // Blank entries would address nobody; repeated ones keep their first place.
    QStringList out;
    // Entries are compared after cleaning, so the lines "+1 555" and "1555" count as one
    // recipient. The set only answers whether an entry was seen; the list keeps the order.
    QSet<QString> seen;
    for (const QString& entry : entries) {
        // Trimming still matters after cleaning, because cleaning takes out plain spaces only and
        // a line holding just a tab would otherwise pass as a recipient.
        if (entry.trimmed().isEmpty() || seen.contains(entry)) continue;
        seen.insert(entry);
        out << entry;
    }
    if (out.isEmpty()) return {{}, kNoRecipients};
    return {out, std::nullopt};
}

SendMessageScreen::TokenEdit SendMessageScreen::tokenInserted(const QString& text, int start, int end,
                                                              const QString& token)
{
    // One bad bound discards both, and the token is appended. For "Hi" with -1 and -1 both become
    // 2, the result is "Hi {name}" and the cursor lands at 2 + 7 = 9.
    if (start < 0 || end < 0 || start > text.size() || end > text.size()) start = end = int(text.size());
    if (start > end) std::swap(start, end);
    const QString before = text.left(start);
    // Only the left side gets a blank; the text after the token follows it directly, so a token
    // put in front of "there" gives "{name}there".
    const bool glue = !before.isEmpty() && !before.endsWith(u' ') && !before.endsWith(u'\n');
    const QString inserted = glue ? QStringLiteral(" ") + token : token;
    // The cursor is counted in UTF-16 units, the same units QTextCursor uses, so a token with an
    // emoji still leaves the cursor right behind it.
    return {before + inserted + text.mid(end), int(start + inserted.size())};
}

QString SendMessageScreen::contactChipText(const QString& name)
{
    // "Ann Lee" gives "Ann". A name that starts with a space has an empty first piece, and the
    // whole name is shown rather than a blank chip.
    const QString first = name.split(u' ').value(0);
    return first.isEmpty() ? name : first;
}

QString SendMessageScreen::groupChipText(const QString& name)
{
    // Sixteen characters, never half of a surrogate pair.
    int cut = int(std::min<qsizetype>(16, name.size()));
    // If an emoji takes the 16th and 17th units, the cut falls back to 15 and drops it whole. A
    // name of 16 units or fewer is not cut, so it needs no check.
    if (cut > 0 && cut < name.size() && name.at(cut - 1).isHighSurrogate()) --cut;
    return name.left(cut);
}

// ---- the screen

SendMessageScreen::SendMessageScreen(Recipients recipients, QWidget* parent, int sentViewMs)
    : QWidget(parent), m_recipients(std::move(recipients)), m_sentViewMs(sentViewMs)
{
    setObjectName(QStringLiteral("sendMessageScreen"));
    // Created first because the strip and the attach button are both built around it. The callback
    // checks the strip because that pointer is null until _buildCompose has run.
    _attachmentController = new MediaAttachmentController(
        [self = QPointer<SendMessageScreen>(this)](const MediaAttachmentList&) {
            if (!self) return;
            if (self->m_strip) self->m_strip->refresh();
            self->_updateSendButtonState();
        },
        this);

    m_views = new QStackedWidget;
    // The order fixes the indexes _showView relies on: 0 is the compose view, 1 the sent view.
    m_views->addWidget(_buildCompose());
    m_views->addWidget(_buildSent());
    // This creates the message field and the send button, so it has to come before the textChanged
    // connection and the first _updateSendButtonState below, which use both.
    m_footer = _buildFooter();
    m_scaffold = new CCOverlayScaffold({QStringLiteral("Compose"), m_views, nullptr, m_footer, {}});
    m_hud = new ProgressHUD(new CommandCenterBackground(m_scaffold), false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hud);

    // Single shot: it brings the compose view back once after each completed send, and _sendDone
    // starts it again for the next one.
    m_sentTimer = new QTimer(this);
    m_sentTimer->setSingleShot(true);
    connect(m_sentTimer, &QTimer::timeout, this, [this] {
        _messageSent = false;
        _showView();
    });
    connect(_messageController, &QPlainTextEdit::textChanged, this, [this] { _updateSendButtonState(); });
    _updateSendButtonState();
}

// This body runs before QWidget deletes the child widgets, so the controller is disposed while the
// strip and the button that use it still exist.
SendMessageScreen::~SendMessageScreen() { _attachmentController->dispose(); }

QWidget* SendMessageScreen::_buildCompose()
{
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setObjectName(QStringLiteral("composeBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("composeColumn"));
    body->setStyleSheet(QStringLiteral("#composeColumn { background: transparent; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);

    m_strip = new MediaAttachmentPreview(_attachmentController, 120, body);
    column->addWidget(m_strip);

    column->addWidget(caption(QStringLiteral("Recipients"), body));
    // The number field exists only when neither list was handed over and this is not the group
    // tab. Otherwise _numbersController stays null, which _sendMessage has to allow for.
    const bool typed = !m_recipients.contacts && !m_recipients.groups && !m_recipients.isGroupTab;
    if (typed) {
        _numbersController = new CCPlainEdit;
        _numbersController->setObjectName(QStringLiteral("numbersField"));
        _numbersController->setPlaceholderText(QStringLiteral("Enter phone numbers, one per line…"));
        _numbersController->setFont(AppType::mono().withColor(AppColors::ink).font());
        // Numbers read left to right even when the application's layout runs right to left.
        _numbersController->setLayoutDirection(Qt::LeftToRight);
        // These are hints for an on-screen keyboard and filter nothing: letters can still be typed
        // or pasted, and buildRecipients does not reject them.
        _numbersController->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhMultiLine);
        QWidget* box = inputBox(_numbersController, QStringLiteral("numbersBox"), 14, body);
        box->setFixedHeight(110);
        column->addWidget(box);
    } else {
        auto* chips = new QWidget(body);
        chips->setObjectName(QStringLiteral("recipientChips"));
        auto* flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        const auto addChip = [&](const QString& text, const QColor& color, std::optional<Icon> icon) {
            CCChip::Options o;
            o.label = text;
            o.selected = true;
            o.color = color;
            o.icon = icon;
            auto* chip = new CCChip(o, chips);
            // Each chip follows the direction of its own name, so names in different scripts can
            // stand side by side.
            chip->setLayoutDirection(ccDirOf(text));
            chip->setFocusPolicy(Qt::NoFocus);
            flow->addWidget(chip);
            m_chips << chip;
        };
        for (const Entry& c : m_recipients.contacts.value_or(QList<Entry>{}))
            addChip(contactChipText(ShownName::of(c.value(QStringLiteral("name")))), AppColors::gold, std::nullopt);
        for (const Entry& g : m_recipients.groups.value_or(QList<Entry>{}))
            addChip(groupChipText(ShownName::of(g.value(QStringLiteral("name")))), AppColors::green, Icon::group);
        // Reached with a list that is present but empty, or on the group tab without groups. The
        // chip holder is not in the column yet, so it can be deleted directly.
        if (m_chips.isEmpty()) {
            auto* none = new StyledLabel(kNoRecipients, AppType::body().withColor(AppColors::muted), body);
            none->setObjectName(QStringLiteral("noRecipients"));
            column->addWidget(none);
            delete chips;
        } else {
            column->addWidget(chips);
        }
    }

    column->addSpacing(6);
    column->addWidget(caption(QStringLiteral("Insert"), body));
    auto* tokens = new QWidget(body);
    auto* tokenFlow = new FlowLayout(tokens, 6, 6);
    tokenFlow->setContentsMargins(0, 0, 0, 0);
    for (const QString& token : kTokens) {
        CCChip::Options o;
        o.label = token;
        o.mono = true;
        // The token is captured by value because the chip's handler runs long after this loop's
        // reference has ended.
        o.onTap = [this, token] { _insertToken(token); };
        auto* chip = new CCChip(o, tokens);
        chip->setObjectName(QStringLiteral("token"));
        // The message field keeps its cursor while a token is tapped.
        chip->setFocusPolicy(Qt::NoFocus);
        tokenFlow->addWidget(chip);
        m_tokenChips << chip;
    }
    column->addWidget(tokens);
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget* SendMessageScreen::_buildSent()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sentView"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* circle = new QLabel(page);
    circle->setFixedSize(72, 72);
    circle->setAlignment(Qt::AlignCenter);
    circle->setFont(Icons::font(34));
    circle->setText(Icons::text(Icon::sentCheck));
    // The radius is half of the fixed 72 pixel side, which makes the square label a circle; change
    // the two together.
    circle->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 36px;").arg(AppColors::green.name()));
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    // Cream and faint, not ink and muted: the result stands on the overlay's near-black scrim.
    auto* title = new StyledLabel(QStringLiteral("Message sent"), AppType::displayMd().withColor(AppColors::cream), page);
    title->setObjectName(QStringLiteral("sentTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* line = new StyledLabel(QStringLiteral("Delivery continues in the background —\ntrack it in Activity."),
                                 AppType::body().withColor(AppColors::faint), page);
    line->setObjectName(QStringLiteral("sentLine"));
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    // The spare height is split one part above to two below, so the block stands higher than the
    // middle.
    column->addStretch(2);
    return page;
}

QWidget* SendMessageScreen::_buildFooter()
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("composeFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(8);
    auto* attach = new MediaAttachmentButton(_attachmentController, Icon::create, AppColors::gold,
                                             QStringLiteral("Add attachment"), footer);
    attach->setObjectName(QStringLiteral("attachButton"));
    row->addWidget(attach, 0, Qt::AlignBottom);
    // One to five lines: it grows with its text, then scrolls, in the text's own direction.
    _messageController = new CCTextEdit(1, 5);
    _messageController->setObjectName(QStringLiteral("messageField"));
    _messageController->setPlaceholderText(QStringLiteral("Message… use {name} to personalize"));
    _messageController->setFont(AppType::body().withSize(14).withColor(AppColors::ink).font());
    // Bottom alignment keeps the two buttons level with the last line while the field grows upward
    // to its five lines.
    row->addWidget(inputBox(_messageController, QStringLiteral("messageBox"), 22, footer), 1, Qt::AlignBottom);
    m_send = new CCSendButton(footer);
    m_send->setObjectName(QStringLiteral("sendButton"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { _sendMessage(); });
    row->addWidget(m_send, 0, Qt::AlignBottom);
    return footer;
}

void SendMessageScreen::_updateSendButtonState()
{
    // This covers content only: blanks alone do not count as text, but one attachment is enough.
    // Missing recipients do not turn the button off; they raise an alert when it is pressed.
    _canSend = !_messageController->toPlainText().trimmed().isEmpty() || _attachmentController->hasAttachments();
    // A running risk check turns the button off without touching _canSend, so clearing m_checking
    // and calling this again is enough to restore it.
    m_send->set(_canSend && !m_checking, _isSending);
}

void SendMessageScreen::_insertToken(const QString& token)
{
    QTextCursor cursor = _messageController->textCursor();
    // An unfocused field with its cursor at 0 looks the same as one never touched, so the token
    // goes to the end. With focus, position 0 counts as chosen and the token goes to the front.
    const bool placed = _messageController->hasFocus() || cursor.hasSelection() || cursor.position() > 0;
    const TokenEdit edit = tokenInserted(_messageController->toPlainText(), placed ? cursor.selectionStart() : -1,
                                         placed ? cursor.selectionEnd() : -1, token);
    // Replacing the whole text moves the cursor to the start and clears the undo history, hence
    // the fresh cursor set below. It also fires textChanged, which updates the send button.
    _messageController->setPlainText(edit.text);
    cursor = _messageController->textCursor();
    cursor.setPosition(edit.cursor);
    _messageController->setTextCursor(cursor);
}

// Brings the widgets in line with the flags and changes no flag itself, so it can be called again
// at any time. The footer is hidden in the sent view, and the send button with it.
void SendMessageScreen::_showView()
{
    m_views->setCurrentIndex(_messageSent ? 1 : 0);
    m_footer->setVisible(!_messageSent);
    m_hud->setInAsyncCall(_isSending);
    _updateSendButtonState();
}

void SendMessageScreen::_alert(const QString& text)
{
    AlertDialog::ask(this, AlertOptions{kAlertTitle, text, {AlertButton{QStringLiteral("OK"), true}}, true});
}

void SendMessageScreen::_sendMessage()
{
    // One send at a time: a press during the risk check or the sending phase sends nothing.
    if (m_checking || _isSending || !_canSend) return;
    const Built built = buildRecipients(m_recipients, _numbersController ? _numbersController->toPlainText() : QString());
    if (built.alert) {
        _alert(*built.alert);
        emit sendEnded();
        return;
    }
    // The count is taken after duplicates are gone, so the same number typed twice skips the
    // check. Groups skip it however many are ticked.
    if (m_recipients.isGroupTab || built.recipients.size() < 2) {
        _send(built.recipients);
        return;
    }
    // Set before the check starts, so a second press finds it already on. The callback clears it
    // first, whatever the answer was.
    m_checking = true;
    _updateSendButtonState();
    // The list is fixed at this point: editing the number field while the check runs does not
    // change who is addressed.
    const QStringList recipients = built.recipients;
    cc::whenDone(_confirmRiskBeforeSend(recipients), this, [this, recipients](const QFuture<bool>& f) {
        m_checking = false;
        // A screen closed while the check ran sends nothing.
        if (f.resultCount() > 0 && f.result() && isVisible()) {
            _send(recipients);
            return;
        }
        _updateSendButtonState();
        emit sendEnded();
    });
}

QFuture<bool> SendMessageScreen::_confirmRiskBeforeSend(const QStringList& recipients)
{
    const MediaAttachmentList held = _attachmentController->attachments();
    const bool hasMedia = !held.isEmpty();
    std::optional<QString> firstCaption;
    // Only the first attachment's caption goes into the preview, though each one is sent with its
    // own. Any attachment makes the type "DOCUMENT", images included.
    if (hasMedia) firstCaption = held.first()->caption;
    // Every branch below has to resolve this. One that did not would leave m_checking set in
    // _sendMessage and the button off.
    cc::Deferred<bool> decided;
    // Any failure of the check lets the send go ahead; only the operator's cancel stops it.
    cc::whenDone(BulkScheduleEndpoints::previewCampaign(recipients, hasMedia ? QStringLiteral("DOCUMENT") : QStringLiteral("TEXT"),
                                                        _messageController->toPlainText(), hasMedia, firstCaption),
                 this, [this, decided](const QFuture<ReplyMap>& f) {
                     if (f.resultCount() == 0 || !Reply::ok(f.result())) return decided.resolve(true);
                     const CampaignPreview preview = CampaignPreview::fromMap(f.result());
                     // A screen that is no longer visible gets no dialog and still resolves to
                     // true; the visibility test in _sendMessage is what stops that send.
                     if (!preview.shouldWarn() || !isVisible()) return decided.resolve(true);
                     cc::whenDone(showRiskAssessmentDialog(this, preview), this, [decided](const QFuture<bool>& answer) {
                         // A dialog that ends without an answer counts as a cancel, unlike a
                         // preview that ends without a reply.
                         decided.resolve(answer.resultCount() > 0 && answer.result());
                     });
                 });
    return decided.future();
}

void SendMessageScreen::_send(const QStringList& recipients)
{
    _isSending = true;
    m_sentAttachments.clear();
    _showView();
    const int interval = SharedPreferenceService::getIntervalTime();
    // The interval and the attachment list are taken once and handed along by value, so one run
    // keeps the same pace and the same files from start to end.
    _sendNext(recipients.join(u','), interval, _attachmentController->attachments(), 0);
}

void SendMessageScreen::_sendNext(const QString& numbers, int interval, MediaAttachmentList pending, int sent)
{
    using Result = ConversationEndpoints::SendResult;
    const bool group = m_recipients.isGroupTab;
    // Each accepted reply starts the next step, which keeps the files in order with one request
    // open at a time. With two files the calls carry sent = 0, 1 and 2, and the third falls
    // through to the text.
    if (sent < pending.size()) {
        const auto attachment = pending.at(sent);
        cc::whenDone(ConversationEndpoints::sendMessageAttachmentResult(numbers, attachment->caption, attachment->path,
                                                                        interval, group),
                     this, [=, this](const QFuture<Result>& f) {
                         // A call that ends without a result is treated as a refusal with a fixed
                         // message, so the chain still ends in _sendFailed and the screen leaves
                         // its sending state.
                         const Result r = f.resultCount() > 0 ? f.result() : Result{ConversationEndpoints::kAttachmentFailed, false};
                         if (!r.accepted) return _sendFailed(r.text, m_sentAttachments);
                         // Recorded only after acceptance, because _sendFailed takes exactly these
                         // off the strip.
                         m_sentAttachments << attachment;
                         _sendNext(numbers, interval, pending, sent + 1);
                     });
        return;
    }
    // A text of blanks alone is no message; a text is otherwise sent as typed.
    const QString text = _messageController->toPlainText();
    // With attachments only, the run ends here as a success.
    if (text.trimmed().isEmpty()) return _sendDone();
    cc::whenDone(ConversationEndpoints::sendMessageResult(numbers, text, {interval, group}), this,
                 [this](const QFuture<Result>& f) {
                     const Result r = f.resultCount() > 0 ? f.result() : Result{ConversationEndpoints::kSendFailed, false};
                     // A refused text comes after all files were accepted, so they leave the strip
                     // and a second press sends the text alone.
                     if (!r.accepted) return _sendFailed(r.text, m_sentAttachments);
                     _sendDone();
                 });
}

void SendMessageScreen::_sendFailed(const QString& text, const MediaAttachmentList& sentAttachments)
{
    // What the backend took leaves the strip; the text, the recipients and the rest stay.
    const MediaAttachmentList held = _attachmentController->attachments();
    // Goes from the last to the first because each removal shifts the later items down. Going
    // upward with items 0 and 1 sent, removing 0 would move the other into its place and the loop
    // would skip it.
    for (int i = int(held.size()) - 1; i >= 0; --i)
        if (sentAttachments.contains(held.at(i))) _attachmentController->removeAttachment(i);
    // Must follow the loop: both callers pass m_sentAttachments itself by reference, so clearing
    // it earlier would empty sentAttachments too and nothing would be removed.
    m_sentAttachments.clear();
    _isSending = false;
    _showView();
    _alert(text);
    emit sendEnded();
}

void SendMessageScreen::_sendDone()
{
    m_sentAttachments.clear();
    _messageSent = true;
    // Only the attachments are cleared; the text and the typed numbers are still in their fields
    // when the compose view returns.
    _attachmentController->clearAttachments();
    _isSending = false;
    _showView();
    m_sentTimer->start(m_sentViewMs);
    // Emitted as the sent view appears, not when the timer brings the compose view back, so
    // messageSent() is still true for a listener called directly.
    emit sendEnded();
}
