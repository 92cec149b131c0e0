/*
 * Lets the operator load, edit, clear and save one webhook address, and shows which fields a
 * posted message carries. The constructor builds the widgets once; after that, code changes the
 * state fields (_loading, _saving, m_loadFailed, _savedUrl) and calls _refresh(), which derives
 * visibility and the button's state from them. _load() and _save() each start a request and finish
 * in a callback that updates this state, refreshes and may show a snack. An empty field means
 * "clear the webhook", so a failed load has to be remembered: the field may then be empty only
 * because the address is unknown.
 */
#include "pages/v2/webhook_settings_screen.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/pushed_screen.h"
#include "platform/overlay_host.h"
#include "platform/flow_layout.h"
#include "platform/future_utils.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"
#include "widgets/tinted_notice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The reply's address with its surrounding white space removed; none when absent or null.
std::optional<QString> addressOf(const ReplyMap& reply)
{
    // Absent stays distinct from an empty text here, though _refresh() hides the saved row for
    // both.
    const QJsonValue v = reply.value(u"webhookUrl");
    if (JsonRead::isAbsent(v)) return std::nullopt;
    return JsonRead::textForm(v).trimmed();
}

} // namespace

const QStringList& WebhookSettingsScreen::payloadKeys()
{
    static const QStringList keys{QStringLiteral("instanceId"), QStringLiteral("from"),      QStringLiteral("pushName"),
                                  QStringLiteral("body"),       QStringLiteral("timestamp"), QStringLiteral("messageId"),
                                  QStringLiteral("isGroup"),    QStringLiteral("hasMedia"),  QStringLiteral("messageType")};
    return keys;
}

// Returns the message to show, or nullopt when the text may be sent. Empty or all-blank text
// passes, because saving it is how the webhook is cleared.
std::optional<QString> WebhookSettingsScreen::_validate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An authority with a host: "https:/x" and "https://" name no server to post to.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) return kInvalidText;
    return std::nullopt;
}

WebhookSettingsScreen::WebhookSettingsScreen(QWidget* parent) : QWidget(parent)
{
    // The content is added to this stack at the end of the constructor, and _refresh() selects it
    // as index 1; index 0 is what shows while loading.
    m_stack = pushedScreenFrame(this, QStringLiteral("Incoming Webhook"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    {
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* tile = new CCPanel(new CCGlyph(Icon::webhook, 20, AppColors::goldDeep, nullptr),
                                 {QMargins(8, 8, 8, 8), 12, {}, AppColors::withOpacity(AppColors::gold, 0.14),
                                  AppColors::withOpacity(AppColors::gold, 0.28), {}, false, false},
                                 inner);
        row->addWidget(tile, 0, Qt::AlignTop);
        auto* text = new StyledLabel(QStringLiteral("Receive incoming WhatsApp messages in real time via HTTP POST. "
                                                    "Works with n8n, Zapier, Make, or any custom server."),
                                     AppType::body().withColor(AppColors::inkSoft), inner);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(new CCPanel(inner, content));
    }

    m_failedRow = tintedNotice(QStringLiteral("webhookLoadFailed"), Icon::offline, AppColors::rose, kLoadFailedText,
                               content);
    column->addWidget(m_failedRow);

    column->addSpacing(4);
    column->addWidget(new StyledLabel(QStringLiteral("Webhook URL"), AppType::caption(), content));
    CCTextField::Options field;
    field.hint = QStringLiteral("https://your-server.example.com/webhook/whatsapp");
    field.mono = true;
    field.followsDirection = false;
    field.trailingIcon = Icon::close;
    field.trailingLabel = QStringLiteral("Clear");
    // Empties the field only; nothing is sent.
    field.onTrailing = [this] { m_field->setText(QString()); };
    // Runs on edits so that the clear button follows whether the field is empty.
    field.onChanged = [this](const QString&) { _refresh(); };
    m_field = new CCTextField(field);
    m_field->setObjectName(QStringLiteral("webhookUrlField"));
    // The field's own rounded cream box is the panel: one frame per input.
    column->addWidget(m_field);

    m_savedRow = new QWidget(content);
    m_savedRow->setObjectName(QStringLiteral("webhookSavedRow"));
    {
        auto* row = new QHBoxLayout(m_savedRow);
        row->setContentsMargins(4, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new CCGlyph(Icon::success, 16, AppColors::green, m_savedRow));
        row->addWidget(new StyledLabel(QStringLiteral("Active webhook saved"),
                                       AppType::caption().withWeight(600).withColor(AppColors::green), m_savedRow),
                       1);
    }
    column->addWidget(m_savedRow);

    column->addSpacing(4);
    column->addWidget(new StyledLabel(QStringLiteral("Payload fields"), AppType::caption(), content));
    {
        auto* inner = new QWidget;
        auto* box = new QVBoxLayout(inner);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        auto* intro = new StyledLabel(QStringLiteral("Each incoming message is POSTed as JSON with:"),
                                      AppType::body().withColor(AppColors::inkSoft), inner);
        intro->setWordWrap(true);
        box->addWidget(intro);
        auto* pills = new QWidget(inner);
        pills->setObjectName(QStringLiteral("payloadPills"));
        auto* flow = new FlowLayout(pills, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& key : payloadKeys()) flow->addWidget(new CCPill({key, AppColors::slate, std::nullopt, std::nullopt, true}, pills));
        box->addWidget(pills);
        auto* panel = new CCPanel(inner, content);
        // The pills wrap: the panel's width is the page's, not that of one row of pills.
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        column->addWidget(panel);
    }

    column->addSpacing(8);
    CCPrimaryButton::Options save;
    save.label = QStringLiteral("Save webhook");
    save.icon = Icon::sentCheck;
    save.onPressed = [this] { _save(); };
    m_save = new CCPrimaryButton(save, content);
    m_save->setObjectName(QStringLiteral("saveWebhookButton"));
    column->addWidget(m_save);
    OverlayHost::keepSnackBarsAbove(m_save);
    // Takes up spare height, so the widgets above stay together at the top on a tall window.
    column->addStretch(1);
    m_stack->addWidget(screenScrollArea(content, this));

    // Must come after the field, both rows, the button and the stack's content exist, since it
    // dereferences or selects them without a check.
    _refresh();
    _load();
}

// Brings the widgets in line with the state fields; call it after changing any of them. It starts
// no request and leaves the field's text alone.
void WebhookSettingsScreen::_refresh()
{
    m_stack->setCurrentIndex(_loading ? 0 : 1);
    if (QToolButton* clear = m_field->trailingButton()) clear->setVisible(!m_field->text().isEmpty());
    // Tells what the server last reported, not what is typed: the row stays while the operator
    // edits the field, until a reply changes _savedUrl.
    m_savedRow->setVisible(_savedUrl && !_savedUrl->isEmpty());
    m_failedRow->setVisible(m_loadFailed);
    // Starts from the button's current options so that its icon and press handler survive; only
    // the label and enabled flag change.
    CCPrimaryButton::Options save = m_save->options();
    save.label = _saving ? QStringLiteral("Saving…") : QStringLiteral("Save webhook");
    save.enabled = !_saving;
    m_save->setOptions(save);
}

// Does not set _loading itself: a caller that reloads sets it and refreshes first, as the Retry
// action does. The callback clears it.
void WebhookSettingsScreen::_load()
{
    cc::whenDone(AiKnowledgeEndpoints::getWebhookUrl(), this, [this](QFuture<ReplyMap> done) {
        const ReplyMap reply = Reply::of(done);
        // On failure _savedUrl keeps its earlier value and the field is untouched.
        m_loadFailed = !Reply::loaded(reply);
        if (!m_loadFailed) {
            _savedUrl = addressOf(reply);
            // A retry after a failed load keeps what the operator typed meanwhile.
            if (m_field->text().isEmpty()) m_field->setText(_savedUrl.value_or(QString()));
        }
        // Cleared on success and failure alike; otherwise the stack would stay on index 0 and
        // _save() would keep returning early.
        _loading = false;
        _refresh();
        if (m_loadFailed) _snack(Reply::messageOnly(reply, kLoadFailedText), true, true);
    });
}

// Checks the text, then sends it. Each early return comes before _saving is set, so a refused save
// leaves the button usable.
void WebhookSettingsScreen::_save()
{
    // One request at a time: a second press during a save is ignored, and during a load the still
    // empty field would count as a request to clear.
    if (_saving || _loading) return;
    const QString text = m_field->text().trimmed();
    if (const auto problem = _validate(text)) {
        _snack(*problem, true);
        return;
    }
    // After a failed load an empty field does not show that the operator wants the address gone,
    // so clearing waits for a successful load. A typed address is still sent, as it replaces
    // whatever was stored.
    if (text.isEmpty() && m_loadFailed) {
        _snack(QStringLiteral("The saved webhook could not be loaded, so it was not cleared. Try again."), true, true);
        return;
    }
    _saving = true;
    // Disables the button and shows "Saving…" before the request starts.
    _refresh();
    // Captured by value for the callback, since the field can be edited before the reply arrives
    // and the message must match what was sent.
    const bool clearing = text.isEmpty();
    cc::whenDone(AiKnowledgeEndpoints::setWebhookUrl(clearing ? std::nullopt : std::optional<QString>(text)), this,
                 [this, clearing](QFuture<ReplyMap> done) {
                     const ReplyMap reply = Reply::of(done);
                     _saving = false;
                     if (Reply::ok(reply)) {
                         // The reply names the address now in force: as good as a load.
                         m_loadFailed = false;
                         _savedUrl = addressOf(reply);
                         _snack(clearing ? QStringLiteral("Webhook cleared") : QStringLiteral("Webhook saved"), false);
                     } else {
                         // _savedUrl and the typed text stay as they were, so the operator can
                         // press Save again.
                         _snack(Reply::messageOnly(reply, QStringLiteral("Could not save webhook")), true);
                     }
                     _refresh();
                 });
}

// withRetry adds an action that loads the address again; it never repeats a save.
void WebhookSettingsScreen::_snack(const QString& text, bool error, bool withRetry)
{
    SnackOptions options;
    if (withRetry) {
        // The action may be pressed after the page is gone; the QPointer is null by then and the
        // press does nothing.
        options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<WebhookSettingsScreen>(this)] {
                                            // Checked at press time, because a save or another
                                            // load may have started since the snack appeared.
                                            if (!page || page->_loading || page->_saving) return;
                                            page->_loading = true;
                                            page->_refresh();
                                            page->_load();
                                        }};
    }
    ccSnack(this, text, error ? SnackTone::Error : SnackTone::Success, options);
}

void WebhookSettingsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}
