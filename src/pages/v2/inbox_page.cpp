/*
 * Builds the inbox page: a header with search, segments and two notices, above a stack that shows
 * one body at a time, which is the spinner, the empty view, the failure view or the conversation
 * list. The inbox provider holds the rows and each change it signals runs _refreshBody, which
 * picks the body and updates the notices. Searching filters through the list model, while
 * segments, pulling and Retry ask the provider for a first page, and scrolling near the end asks
 * for more. A tap opens a conversation. A swipe takes the row out at once, but the backend is
 * asked to delete it only when the undo bar closes without an undo.
 */
#include "pages/v2/inbox_page.h"

#include "api/api_service.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/inbox_list.h"
#include "platform/bottom_inset.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/pull_to_refresh.h"
#include "provider/inbox_provider.h"
#include "theme/command_center_theme.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_text_button.h"
#include "widgets/text_block.h"
#include "widgets/tinted_notice.h"

#include <QFontMetricsF>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// The same 18 as InboxRowDelegate::kSideInset, so that the header's parts line up with the row
// panels below; change both together.
constexpr int kSide = 18;

const QString kBannerText = QStringLiteral("AI Assistant is off — drafts are paused. Manage in Settings.");
const QString kLoadFailedTitle = QStringLiteral("Couldn’t load conversations");
const QString kLoadFailedText = QStringLiteral("Check the connection and try again.");
const QString kReloadFailedText = QStringLiteral("Couldn’t refresh the conversations.");

// The one-line notice shown while the assistant is off; it opens nothing.
class AiOffBanner : public QWidget {
public:
    explicit AiOffBanner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("aiOffBanner"));
        // It wraps in a narrow list (340 px) instead of cutting the text: its height follows its width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(36);
        // The text is painted rather than held by a label, so assistive tools can only learn it
        // from here.
        setAccessibleName(kBannerText);
    }
    static TextStyle style() { return AppType::body().withSize(12).withWeight(600).withColor(AppColors::amber); }
    static constexpr int kTextStart = 36;
    static constexpr int kTextEnd = 10;
    static constexpr int kPad = 9;
    static int heightFor(int width)
    {
        // The text's width is the banner's less 36 at the start and 10 at the end: a 340 px banner
        // leaves 294. The qMax keeps the width positive while the widget is narrower than 46.
        // paintEvent must draw into the same width, or the measured height no longer fits the
        // text.
        const QSizeF text = CCPaint::textSize(kBannerText, style(), qMax(1, width - kTextStart - kTextEnd));
        // Text up to 18 px high stays within the 36 px minimum; text 31.2 px high gives 32 + 18 =
        // 50.
        return qMax(36, int(std::ceil(text.height())) + 2 * kPad);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Setting the height causes another resize event, but the width is unchanged there, so the
        // same height is wanted and the comparison ends the cycle.
        const int wanted = heightFor(width());
        if (height() != wanted) setFixedHeight(wanted);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so that the 1 px outline covers whole pixels and is not cut at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::withOpacity(AppColors::amber, 0.22), 1));
        p.setBrush(AppColors::withOpacity(AppColors::amber, 0.10));
        p.drawRoundedRect(box, 12, 12);
        // The icon's box runs from y 10 to 26, centred in a 36 px banner; in a taller one it stays
        // beside the first lines.
        Icons::paint(p, QRectF(12, kPad + 1, 16, 16), Icon::aiDraft, 14, AppColors::amber);
        CCPaint::text(p, QRectF(kTextStart, kPad, width() - kTextStart - kTextEnd, height() - 2 * kPad), kBannerText,
                      style(), Qt::AlignLeading, Qt::LeftToRight, true);
    }
};

// The full-page spinner while the first page loads and no rows are held.
QWidget* centredSpinner(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("inboxLoading"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new BusySpinner(28, AppColors::gold, box), 0, Qt::AlignCenter);
    return box;
}

// The inbox's neutral cream snack bar.
SnackBar creamBar(const QString& text, int durationMs)
{
    SnackBar bar = CommandCenterTheme::neutralSnackBar(text, AppColors::goldDeep);
    bar.durationMs = durationMs;
    return bar;
}

// Whether the backend can be asked to delete the row at all.
bool hasDeleteKey(const Conversation& c)
{
    // An Instagram row is deleted by its conversation id, any other by the digits of its phone, so
    // a phone field that holds no digits counts as no key.
    if (c.isInstagram()) return !c.conversationId.value_or(QString()).isEmpty();
    return !InboxProvider::_digitsOnly(c.customerPhone).isEmpty();
}

}  // namespace

InboxPage::InboxPage(Params params, InboxProvider* inbox, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_inbox(inbox)
{
    setObjectName(QStringLiteral("inboxPage"));
    // Everything _refreshBody touches is made here, so this comes before the connections and the
    // first refresh.
    _build();
    if (m_inbox) {
        connect(m_inbox, &InboxProvider::changed, this, &InboxPage::_refreshBody);
        connect(m_inbox, &InboxProvider::refreshFailed, this, &InboxPage::_onRefreshFailed);
    }
    // The signal only tells of later changes; this shows what the inbox already holds, or the
    // empty list when there is no inbox.
    _refreshBody();

    // Instagram avatar addresses need the credentials; rows drawn before they arrive show initials.
    APIService::primeIgCredentials();
    // After the first frame: a fresh first page of every conversation, matching the All segment.
    QTimer::singleShot(0, this, [this] {
        if (m_inbox) m_inbox->refresh(QStringLiteral("all"));
    });
}

InboxPage::~InboxPage() = default;

// The prefix keeps the channels apart, so that an Instagram id equal to a phone number still gives
// another key. A missing conversation id gives just "ig:". The selection and updateRowsKeyed
// compare these strings, and isKeyOf has to follow the same form.
QString InboxPage::keyOf(const Conversation& c)
{
    if (c.isInstagram()) return QStringLiteral("ig:") + c.conversationId.value_or(QString());
    return QStringLiteral("wa:") + c.customerPhone;
}

// Answers whether keyOf would give this key for the row, without joining a key string for each row
// compared. For "ig:42" the prefix must fit the row's channel, then the remaining "42" must equal
// its conversation id.
bool InboxPage::isKeyOf(const InboxRow& row, QStringView key)
{
    const QStringView prefix = row.isInstagram() ? u"ig:" : u"wa:";
    return key.startsWith(prefix) &&
           key.mid(prefix.size()) == (row.isInstagram() ? row.conversationId() : row.customerPhone());
}

ConversationPage::Params InboxPage::threadParams(const Conversation& c, bool embedded)
{
    ConversationPage::Params p;
    p.phone = c.customerPhone;
    // An Instagram thread is given its display name; any other passes on the customer's name as it
    // is, which may be absent.
    p.name = c.isInstagram() ? std::optional<QString>(c.displayName()) : c.customerName;
    p.initialMode = c.mode;
    p.channel = c.channel;
    p.conversationId = c.conversationId;
    p.participantId = c.participantId;
    p.participantHandle = c.participantHandle;
    p.avatarRef = c.avatarRef;
    p.embedded = embedded;
    return p;
}

void InboxPage::_build()
{
    auto* root = new QVBoxLayout(this);
    // No side margins here: the header brings its own, and the list keeps the full width because
    // its rows are inset by their delegate.
    root->setContentsMargins(0, kSide, 0, 0);
    root->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(kSide, 0, kSide, 0);
    header->setSpacing(12);
    auto* title = new TextBlock(AppType::displayLg().withColor(AppColors::ink), this);
    title->setObjectName(QStringLiteral("inboxTitle"));
    title->setText(QStringLiteral("Inbox"));
    header->addWidget(title);

    // The callbacks capture the page and read m_search when they run, since the member is not yet
    // assigned while the field is being constructed.
    m_search = new CCSearchField({QStringLiteral("Search conversations…"),
                                  [this](const QString& text) { _setQuery(text); },
                                  [this] {
                                      m_search->controller()->clear();
                                      _setQuery(QString());
                                  }},
                                 this);
    header->addWidget(m_search);

    m_segments = new CCSegmentedControl(
        {{{QStringLiteral("All"), std::nullopt, AppColors::gold, std::nullopt},
          {QStringLiteral("Unread"), std::nullopt, AppColors::gold, std::nullopt}},
         _segment,
         [this](int index) { _selectSegment(index); }},
        this);
    header->addWidget(m_segments);

    m_banner = new AiOffBanner(this);
    header->addWidget(m_banner);
    // Rows of the pages shown that could not be read are told, so that the rows left never pass for
    // the whole inbox; Retry loads the first page again.
    m_leftOut = tintedNotice(QStringLiteral("inboxLeftOut"), Icon::warning, AppColors::rose, QString(), this);
    // Found by object name, so this string must stay equal to the name the notice gives its label;
    // _refreshBody writes the count through this pointer.
    m_leftOutText = m_leftOut->findChild<QLabel*>(QStringLiteral("inboxLeftOutText"));
    auto* retry = new CCTextButton(QStringLiteral("Retry"), AppColors::rose, true, m_leftOut);
    retry->setObjectName(QStringLiteral("retryLeftOut"));
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_inbox) m_inbox->refresh();
    });
    // The cast is unchecked and relies on the notice being laid out by a QBoxLayout; the base
    // QLayout has no addWidget that takes a stretch and an alignment.
    static_cast<QBoxLayout*>(m_leftOut->layout())->addWidget(retry, 0, Qt::AlignVCenter);
    header->addWidget(m_leftOut);
    root->addLayout(header);
    root->addSpacing(12);

    m_body = new QStackedLayout;
    m_spinner = centredSpinner(this);
    m_empty = new CCEmptyState({Icon::messages, QStringLiteral("No conversations yet"),
                                QStringLiteral("Incoming WhatsApp messages from your customers will show up here."),
                                AppColors::gold},
                               nullptr, this);
    m_model = new InboxListModel(m_inbox, this);
    // Under the last row: room for the host's floating bar, at least what it covers and a gap, or a
    // little when the host opens the rows.
    BottomInset::follow(this, [this](int inset) {
        // With onOpen set the space is 16. Otherwise an inset of 60 gives 96, as 76 is below the
        // minimum, and an inset of 100 gives 116.
        m_model->setFooterHeight(m_params.onOpen ? 16 : std::max(96, inset + 16));
    });
    m_list = new InboxListView(m_model, this);
    m_list->rowDelegate()->setSelectedKey(m_params.selectedKey);
    connect(m_list, &InboxListView::rowTapped, this, &InboxPage::_open);
    connect(m_list, &InboxListView::rowSwiped, this, &InboxPage::deleteWithUndo);
    connect(m_list, &InboxListView::scrolled, this, &InboxPage::_onScroll);
    // Pulling waits on the future of the refresh; without an inbox an already finished one is
    // handed back.
    m_pull = new PullToRefresh(m_list, [inbox = m_inbox] {
        return inbox ? inbox->refresh() : cc::readyFuture();
    });
    m_pull->setColor(AppColors::gold);
    m_body->addWidget(m_spinner);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    // Makes the failure view with the default text, so that the stack holds all four bodies from
    // the start.
    _showFailure(QString());
    root->addLayout(m_body, 1);
}

void InboxPage::setSelectedKey(std::optional<QString> key)
{
    if (key == m_params.selectedKey) return;
    QStringList changed;
    // Both keys are gathered before the new one is moved into the params, which overwrites the
    // old. Going from no selection to "wa:1" lists only "wa:1".
    for (const std::optional<QString>& k : {m_params.selectedKey, key})
        if (k) changed << *k;
    m_params.selectedKey = std::move(key);
    m_list->rowDelegate()->setSelectedKey(m_params.selectedKey);
    // Only the rows that gain or lose the mark look different.
    m_list->updateRowsKeyed(changed);
}

void InboxPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::cream);
}

QString InboxPage::leftOutText(int count)
{
    return count == 1 ? QStringLiteral("1 conversation could not be shown")
                      : QString::number(count) + QStringLiteral(" conversations could not be shown");
}

QWidget* InboxPage::currentBody() const { return m_body->currentWidget(); }

void InboxPage::_setQuery(const QString& query)
{
    _query = query;
    // The model filters first, because _refreshBody then reads its visible count: a query that
    // matches nothing shows the empty view.
    m_model->setQuery(query);
    _refreshBody();
}

void InboxPage::_selectSegment(int index)
{
    _segment = index;
    auto options = m_segments->options();
    options.selectedIndex = index;
    m_segments->setOptions(options);
    // Every tap reloads the first page, also on the segment already selected.
    if (m_inbox) m_inbox->refresh(index == 1 ? QStringLiteral("unread") : QStringLiteral("all"));
}

void InboxPage::_onScroll()
{
    const QScrollBar* bar = m_list->verticalScrollBar();
    // A list too short to scroll has value and maximum both 0 and so counts as being at its end; a
    // wheel turn there still loads the next page. This can run many times in a row while the
    // position stays near the end.
    if (m_inbox && bar->value() >= bar->maximum() - kPagingReach) m_inbox->loadMore();
}

void InboxPage::_refreshBody()
{
    const bool aiOn = m_inbox ? m_inbox->ai().enabled : true;
    m_banner->setVisible(!aiOn);
    const int leftOut = m_inbox ? m_inbox->leftOut() : 0;
    if (leftOut > 0) m_leftOutText->setText(leftOutText(leftOut));
    m_leftOut->setVisible(leftOut > 0);
    QWidget* body = m_list;
    // The order decides: loading and failure take the whole body only while no rows are held, so a
    // reload over existing rows leaves the list in place. The visible count is asked last, as it
    // is also 0 when a search hides every held row.
    if (m_inbox && m_inbox->loading() && m_inbox->count() == 0) {
        body = m_spinner;
    } else if (m_inbox && m_inbox->loadFailed() && m_inbox->count() == 0) {
        // A failed load is never shown as an inbox without customers.
        _showFailure(m_inbox->loadError());
        body = m_failed;
    } else if (m_model->visibleCount() == 0) {
        body = m_empty;
    }
    if (m_body->currentWidget() != body) m_body->setCurrentWidget(body);
    const InstanceAiState ai = m_inbox ? m_inbox->ai() : kDefaultInstanceAiState;
    const quint64 avatars = m_inbox ? m_inbox->avatarsRevision() : 0;
    // The AI switches and the avatar addresses are drawn in the rows without being part of a
    // conversation, so the whole viewport is repainted when either differs from what was last
    // shown. Other changes reach the list through the model's own signals.
    if (m_shownAi != ai || m_shownAvatars != avatars) {
        m_shownAi = ai;
        m_shownAvatars = avatars;
        m_list->viewport()->update();
    }
}

void InboxPage::_showFailure(const QString& message)
{
    const QString text = message.isEmpty() ? kLoadFailedText : message;
    // The same text keeps the present view, so repeated changes during one failure do not rebuild
    // it.
    if (m_failed && m_failed->options().message == text) return;
    auto* next = CCEmptyState::loadFailed(kLoadFailedTitle, text, [inbox = m_inbox] {
        if (inbox) inbox->refresh();
    }, this);
    next->action()->setObjectName(QStringLiteral("retryInbox"));
    next->setObjectName(QStringLiteral("inboxLoadFailed"));
    // Noted before the swap: the new view is added and made current before the old one is removed,
    // so the stack never falls back to another body in between.
    const bool shown = m_failed && m_body->currentWidget() == m_failed;
    m_body->addWidget(next);
    if (shown) m_body->setCurrentWidget(next);
    if (m_failed) {
        m_body->removeWidget(m_failed);
        // Removing a widget from the layout does not delete it. Deletion waits for the event loop,
        // since this call may have started from the old view's own Retry button.
        m_failed->deleteLater();
    }
    m_failed = next;
}

void InboxPage::_onRefreshFailed(const QString& message)
{
    // With no rows the failure view says it; a hidden page (a shell beneath another) says nothing.
    if (!m_inbox || m_inbox->count() == 0 || !isVisible()) return;
    ccSnack(this, message.isEmpty() ? kReloadFailedText : message, SnackTone::Error,
            {SnackBarAction{QStringLiteral("Retry"), [inbox = m_inbox] {
                 if (inbox) inbox->refresh();
             }}});
}

void InboxPage::_open(const Conversation& conversation)
{
    // A host that opens rows itself takes the tap entirely; nothing is pushed here. Without such a
    // host and without a navigator the tap does nothing.
    if (m_params.onOpen) return m_params.onOpen(conversation);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    navigator->push(new ConversationPage(threadParams(conversation, false), m_inbox));
}

void InboxPage::deleteWithUndo(const Conversation& conversation)
{
    // The delete runs to its end with the inbox and the bar host it starts with, also after this
    // page has gone.
    QPointer<InboxProvider> inbox = m_inbox;
    if (!inbox) return;
    QPointer<OverlayHost> host = OverlayHost::of(this);
    // The place the row had, kept so that an undo or a failed delete can put it back there;
    // negative when nothing was removed. A row that has a delete key but was not removed ends here
    // silently.
    const int index = inbox->removeLocally(conversation);
    if (index < 0) {
        // A row without a phone (or an Instagram row without an id) cannot be deleted on the backend:
        // it never leaves the list, and the operator hears why the swipe came back.
        if (!hasDeleteKey(conversation))
            host->showSnackBar(creamBar(QStringLiteral("Couldn’t delete chat — restored"), kFailureMs));
        return;
    }
    if (m_params.onDeleted) m_params.onDeleted(conversation);

    // A bar already on screen (an earlier delete's) closes first, which sends that delete.
    host->hideCurrentSnackBar();
    // Shared by the two callbacks below, which outlive this call; a flag copied into each would
    // not carry the undo over to onClosed.
    auto undone = std::make_shared<bool>(false);
    SnackBar bar = creamBar(QStringLiteral("Chat deleted"), kUndoMs);
    bar.action = SnackBarAction{QStringLiteral("Undo"), [inbox, conversation, index, undone] {
                                    *undone = true;
                                    if (inbox) inbox->restoreLocally(conversation, index);
                                }};
    // The reason for closing is not looked at: running out of time and giving way to another bar
    // both send the delete, and only an undo holds it back.
    bar.onClosed = [inbox, host, conversation, index, undone](SnackBarClosedReason) {
        if (*undone || !inbox) return;
        cc::onResult(inbox->commitDelete(conversation), [inbox, host, conversation, index](bool gone) {
            // The answer arrives later, so the inbox and the host are checked again; each may have
            // gone while the request ran.
            if (gone || !inbox) return;
            inbox->restoreLocally(conversation, index);
            if (host) host->showSnackBar(creamBar(QStringLiteral("Couldn’t delete chat — restored"), kFailureMs));
        });
    };
    host->showSnackBar(bar);
}
