/*
 * Shows bulk campaigns as cards and keeps them fresh by loading again. Every load goes through
 * _load, which numbers it; the reply goes to _apply, which updates the campaigns and the state
 * flags, arms or stops the poll timer and ends in _body. There body() picks the one view to show,
 * and _showList matches the cards to the campaigns by id. A tap travels the other way, from button
 * to card to _confirmAction to _action, and ends in another load, so a card changes only by what a
 * reply says. The flags and the campaigns must be up to date before _body runs, as the view is
 * derived from them alone.
 */
#include "pages/v2/campaigns_page.h"

#include "api/broadcast_endpoints.h"
#include "model/json_read.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/pushed_screen.h"
#include "platform/future_utils.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_snack.h"
#include "widgets/flat_top_bar.h"
#include "widgets/glyph_label.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One spelling shared by the rose colouring in paintEvent and the question in _confirmAction. If
// the two used different words, a cancel could go out without being asked about.
const QString kCancel = QStringLiteral("cancel");

// The glyph and label of an action's button.
struct ActionLook {
    Icon icon;
    QString label;
};

// Whatever is neither pause nor resume takes the Cancel look, so a new action needs its own line
// here.
ActionLook actionLook(const QString& action)
{
    if (action == u"pause") return {Icon::pause, QStringLiteral("Pause")};
    if (action == u"resume") return {Icon::resume, QStringLiteral("Resume")};
    return {Icon::stop, QStringLiteral("Cancel")};
}

// Plain text is forced so that a text holding something like "<b>" shows as typed instead of being
// read as markup.
StyledLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new StyledLabel(text, style, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// --- the action button ---

CampaignActionButton::CampaignActionButton(const QString& action, QWidget* parent)
    : QAbstractButton(parent), m_action(action)
{
    setObjectName(QStringLiteral("action_") + action);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(actionLook(action).label);
    // The expanding width lets the buttons of a card share the row, while the height stays at the
    // 38 of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CampaignActionButton::sizeHint() const { return {96, 38}; }

void CampaignActionButton::paintEvent(QPaintEvent*)
{
    const bool destructive = m_action == kCancel;
    const QColor ink = destructive ? AppColors::rose : AppColors::inkSoft;
    QColor fill = destructive ? AppColors::withOpacity(AppColors::rose, 0.15) : AppColors::sunken;
    const QColor border = destructive ? AppColors::withOpacity(AppColors::rose, 0.30) : AppColors::hairline;
    // Pressed is tested before hovered, because a button held down by the mouse is normally under
    // it as well and would otherwise keep the lighter hover shade.
    if (isDown()) fill = fill.darker(108);
    else if (underMouse()) fill = fill.darker(103);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the 1-pixel border on pixel centres, so the line is
    // sharp and is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 12, 12);

    const ActionLook look = actionLook(m_action);
    QFont font = AppType::body().withWeight(700).font();
    GlyphLabel{look.icon, 15, 6, look.label, font, ink}.paint(p, box);
}

// --- the progress bar ---

CampaignProgressBar::CampaignProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stores the share already clamped, so that paintEvent can multiply by it without drawing past the
// track: 1.4 is kept as 1.0 and -0.2 as 0.0.
void CampaignProgressBar::set(double fraction, const QColor& tone)
{
    // NaN counts as nothing done.
    m_fraction = fraction > 0 ? qMin(fraction, 1.0) : 0.0;
    m_tone = tone;
    update();
}

void CampaignProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    p.setBrush(AppColors::sunken);
    p.drawRoundedRect(track, radius, radius);
    if (m_fraction <= 0) return;
    QRectF filled = track;
    // The fill is at least as wide as the bar is high, so that both round ends fit. On a bar 300
    // wide, 1 % would be 3 pixels and is drawn as a 6-pixel dot, while 50 % gives 150.
    filled.setWidth(qMax(track.height(), track.width() * m_fraction));
    p.setBrush(m_tone);
    p.drawRoundedRect(filled, radius, radius);
}

// --- the card ---

// The gold-tinted tile with the campaign's kind.
class CampaignCard::KindTile : public QWidget {
public:
    explicit KindTile(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }
    void setMedia(bool media)
    {
        m_media = media;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::withOpacity(AppColors::gold, 0.28), 1));
        p.setBrush(AppColors::withOpacity(AppColors::gold, 0.14));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        Icons::paint(p, QRectF(rect()), m_media ? Icon::media : Icon::messages, 19, AppColors::goldDeep);
    }

private:
    bool m_media = false;
};

// Builds the lasting parts with empty texts and leaves the filling to apply, so that the first
// showing and later updates take the same path. The status pill and the buttons are not made here:
// apply makes them, because they are replaced when the campaign changes.
CampaignCard::CampaignCard(const Campaign& campaign, QWidget* parent) : QWidget(parent), m_campaign(campaign)
{
    setObjectName(QStringLiteral("campaignCard"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_headRow = new QHBoxLayout;
    m_headRow->setSpacing(12);
    m_tile = new KindTile(content);
    m_headRow->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = plainLabel(QString(), AppType::titleMd(), content);
    m_recipients = plainLabel(QString(), AppType::caption(), content);
    titles->addWidget(m_title);
    titles->addWidget(m_recipients);
    m_headRow->addLayout(titles, 1);
    column->addLayout(m_headRow);

    m_bar = new CampaignProgressBar(content);
    column->addWidget(m_bar);
    m_progress = plainLabel(QString(), AppType::caption().withColor(AppColors::ink).withSize(12), content);
    column->addWidget(m_progress);

    // A widget of its own rather than a bare layout, so that the glyph and the text can be hidden
    // together and then take no room.
    m_detailRow = new QWidget(content);
    auto* detail = new QHBoxLayout(m_detailRow);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(6);
    m_detailGlyph = new CCGlyph(Icon::clock, 14, AppColors::muted, m_detailRow);
    m_detail = plainLabel(QString(), AppType::caption().withSize(12), m_detailRow);
    m_detail->setWordWrap(true);
    // Aligned to the top so that the glyph stays beside the first line when the detail wraps.
    detail->addWidget(m_detailGlyph, 0, Qt::AlignTop);
    detail->addWidget(m_detail, 1);
    column->addWidget(m_detailRow);

    m_actionsRow = new QWidget(content);
    auto* actions = new QHBoxLayout(m_actionsRow);
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(10);
    column->addWidget(m_actionsRow);

    CCPanel::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    options.radius = 20;
    m_panel = new CCPanel(content, options, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    // Has to come last, because apply writes to the parts made above. True makes the first
    // buttons, as there is no earlier campaign to compare with.
    apply(true);
}

void CampaignCard::setCampaign(const Campaign& campaign)
{
    // A poll that brings the same campaign again leaves the card untouched.
    if (campaign == m_campaign) return;
    // Compared before m_campaign is overwritten; afterwards both sides would be the new campaign
    // and a change of actions would go unseen.
    const bool actionsChanged = campaign.actions() != m_campaign.actions();
    m_campaign = campaign;
    apply(actionsChanged);
}

// Updates what changed; the buttons are made again only when the allowed actions changed (a button
// being pressed must survive a reload that leaves it in place).
void CampaignCard::apply(bool rebuildActions)
{
    const Campaign& c = m_campaign;
    m_tile->setMedia(c.isMedia());
    m_title->setText(c.isMedia() ? QStringLiteral("Media campaign") : QStringLiteral("Message campaign"));
    m_recipients->setText(QStringLiteral("%1 recipients").arg(c.recipientsTotal));

    const CCPill::Options pill{c.statusLabel(), c.statusColor(), std::nullopt, std::nullopt, true};
    // The pill is swapped only when its label or tone differs, so new counts alone keep the one in
    // place. On the first call there is none yet, and it is added at the end of the head row.
    if (!m_pill || m_pill->options().label != pill.label || m_pill->options().tone != pill.tone) {
        auto* next = new CCPill(pill, m_title->parentWidget());
        next->setObjectName(QStringLiteral("statusPill"));
        if (m_pill) {
            // replaceWidget puts the new pill in the old one's place but deletes neither the old
            // layout item nor the old widget, so both are deleted here.
            delete m_headRow->replaceWidget(m_pill, next);  // the layout hands back the old item
            delete m_pill;
        } else {
            m_headRow->addWidget(next, 0, Qt::AlignVCenter);
        }
        m_pill = next;
    }

    m_bar->set(c.processedFraction(), c.statusColor());
    m_progress->setText(c.progressLine());

    const std::optional<QString> detail = c.statusDetail();
    m_detailRow->setVisible(detail.has_value());
    if (detail) {
        // The icon is read without a test, so a campaign that has a status detail must have a
        // detail icon too.
        m_detailGlyph->set(*c.detailIcon(), c.detailColor());
        m_detail->setStyle(m_detail->style().withColor(c.detailColor()));
        m_detail->setText(*detail);
    }

    if (rebuildActions) {
        // The buttons are deleted at once, not through deleteLater, so a handler of
        // actionRequested must not call setCampaign directly: the button still emitting its click
        // could be destroyed.
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (const QString& action : c.actions()) {
            auto* button = new CampaignActionButton(action, m_actionsRow);
            connect(button, &QAbstractButton::clicked, this, [this, action] { emit actionRequested(action); });
            static_cast<QHBoxLayout*>(m_actionsRow->layout())->addWidget(button, 1);
            m_buttons << button;
        }
        m_actionsRow->setVisible(!m_buttons.isEmpty());
    }
}

QString CampaignCard::title() const { return m_title->text(); }
QString CampaignCard::recipientsText() const { return m_recipients->text(); }
QString CampaignCard::statusLabel() const { return m_pill->options().label; }
QColor CampaignCard::statusTone() const { return m_pill->options().tone; }
QString CampaignCard::progressText() const { return m_progress->text(); }
std::optional<QString> CampaignCard::detailText() const
{
    // isHidden tells whether the row itself was hidden; isVisible would also be false as long as
    // the card's window is not on screen.
    if (m_detailRow->isHidden()) return std::nullopt;
    return m_detail->text();
}
QColor CampaignCard::detailTone() const { return m_detail->style().color; }

// Null when the campaign's current status does not offer the action.
CampaignActionButton* CampaignCard::actionButton(const QString& action) const
{
    for (CampaignActionButton* b : m_buttons)
        if (b->action() == action) return b;
    return nullptr;
}

// --- the page ---

// A centred column: the glyph (muted), the serif title and the muted text.
class CampaignsPage::CenteredMessage : public QWidget {
public:
    CenteredMessage(std::function<void()> retry, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("centeredMessage"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(10);
        // One share of the spare height goes above the message and two go below it, so it sits
        // above the middle: 300 spare pixels are split into 100 and 200.
        column->addStretch(1);
        m_glyph = new CCGlyph(Icon::inbox, 44, AppColors::muted, this);
        column->addWidget(m_glyph, 0, Qt::AlignHCenter);
        column->addSpacing(4);
        m_title = plainLabel(QString(), AppType::displayMd().withColor(AppColors::ink), this);
        m_title->setAlignment(Qt::AlignHCenter);
        m_title->setWordWrap(true);
        column->addWidget(m_title);
        m_text = plainLabel(QString(), AppType::body().withColor(AppColors::muted), this);
        m_text->setAlignment(Qt::AlignHCenter);
        m_text->setWordWrap(true);
        column->addWidget(m_text);
        // A pull is not the only way back: the wheel and a drag are not what everyone tries.
        m_retry = new CCPrimaryButton({QStringLiteral("Try again"), std::move(retry), false, Icon::refresh}, this);
        m_retry->setObjectName(QStringLiteral("retryButton"));
        column->addSpacing(10);
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
        column->addStretch(2);
    }
    void set(Icon icon, const QString& title, const QString& text, bool retry = false)
    {
        m_glyph->set(icon, AppColors::muted);
        m_title->setText(title);
        m_text->setText(text);
        m_retry->setVisible(retry);
    }
    QAbstractButton* retryButton() const { return m_retry; }
    QString title() const { return m_title->text(); }
    QString text() const { return m_text->text(); }

private:
    CCGlyph* m_glyph;
    StyledLabel* m_title;
    StyledLabel* m_text;
    QAbstractButton* m_retry;
};

CampaignsPage::CampaignsPage(QWidget* parent, int pollIntervalMs) : QWidget(parent)
{
    m_pollTimer = new QTimer(this);
    // Single-shot, so the next poll is planned only once a reply has been applied, and a slow
    // backend does not make polls pile up.
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(pollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { _load(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_topBar = new FlatTopBar(QStringLiteral("Campaigns"), this);
    root->addWidget(m_topBar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);

    m_spinner = new QWidget(content);
    m_spinner->setObjectName(QStringLiteral("campaignsLoading"));
    auto* spinnerBox = new QVBoxLayout(m_spinner);
    spinnerBox->addWidget(new BusySpinner(28, AppColors::gold, m_spinner), 0, Qt::AlignCenter);
    column->addWidget(m_spinner, 1);

    m_message = new CenteredMessage([this] {
        // Shows the spinner again, as the first load did.
        m_loading = true;
        // body() tests m_loading first, so the spinner shows although m_error is still set from
        // the failed load. The error is cleared once a load succeeds.
        _body();
        _load(true);
    }, content);
    column->addWidget(m_message, 1);

    m_list = new QWidget(content);
    m_list->setObjectName(QStringLiteral("campaignsList"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(12);
    column->addWidget(m_list);
    // A stretch of 0 yields the whole height to the spinner or the message, which have 1. With the
    // list alone it takes the room that is left, so that a few cards stay at the top instead of
    // spreading out.
    column->addStretch(0);
    m_scroll = screenScrollArea(content, this);
    m_scroll->setObjectName(QStringLiteral("campaignsScroll"));
    root->addWidget(m_scroll, 1);

    // The indicator stays until the load it started has ended.
    m_pull = new PullToRefresh(m_scroll, [this] { return _load(); });
    m_pull->setColor(AppColors::gold);

    // m_loading starts out true, so this first call shows the spinner. It must follow the making
    // of the spinner, the message and the list, whose visibility it sets.
    _body();
    _load(true);
}

void CampaignsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}

// Tells about the timer alone: once it has fired, this is false until a reply arms it again, even
// though a load is under way.
bool CampaignsPage::pollPending() const { return m_pollTimer->isActive(); }

// Starts a load and returns a future that ends with it. A newer load makes an older one stale:
// with loads 4 and 5 under way, m_generation is 5 and the reply of 4 is not applied. Its future is
// resolved and loadEnded is emitted all the same, so a pull that waits for load 4 does not hang.
QFuture<void> CampaignsPage::_load(bool initial)
{
    const int generation = ++m_generation;
    // A load started before the first one ended stands in for it: its failure must say so rather
    // than show an empty list.
    initial = initial || m_loading;
    cc::Deferred<void> ended;
    cc::whenDone(BroadcastEndpoints::listCampaigns(), this,
                 [this, generation, initial, ended](const QFuture<ReplyMap>& f) {
                     // Only the reply of the latest load is shown.
                     if (generation == m_generation)
                         _apply(Reply::of(f), initial);
                     // Resolved after _apply, so that whoever waits for the load finds the page
                     // already showing its reply.
                     ended.resolve();
                     emit loadEnded();
                 });
    return ended.future();
}

std::optional<QList<Campaign>> CampaignsPage::readCampaigns(const QJsonObject& reply)
{
    if (!Reply::loaded(reply)) return std::nullopt;
    const auto list = JsonRead::list(reply.value(u"campaigns"));
    if (!list) return std::nullopt;
    QList<Campaign> campaigns;
    for (const QJsonValue& element : *list)
        if (element.isObject()) campaigns << Campaign::fromMap(element.toObject());
    // Entries without a single object among them count as unreadable, since an empty result would
    // claim that the account has no campaigns. So [] gives an empty list, [1, 2] gives nothing,
    // and [1, {}] skips the number and reads one campaign.
    if (campaigns.isEmpty() && !list->isEmpty()) return std::nullopt;
    return campaigns;
}

void CampaignsPage::_apply(const QJsonObject& reply, bool initial)
{
    // A 404 is taken as the feature being off for the account, not as a failed load, so it is
    // tested before the reply is read. It also drops the campaigns and ends the polling.
    if (Reply::status(reply) == 404) {
        m_notEnabled = true;
        m_loading = false;
        m_campaigns.clear();
        m_pollTimer->stop();
    } else if (const auto campaigns = readCampaigns(reply)) {
        m_campaigns = *campaigns;
        m_loading = false;
        m_notEnabled = false;
        m_error.reset();
        _schedulePoll();
    } else {
        m_loading = false;
        // Only a first load puts its failure on the page. A later one leaves m_error as it was, so
        // a list in view stays, and so does an Offline message.
        if (initial) m_error = kLoadFailedText;
        // A failed reload keeps the list and stops the polling until a later load succeeds.
        m_pollTimer->stop();
    }
    _body();
}

void CampaignsPage::_schedulePoll()
{
    const bool active = std::any_of(m_campaigns.cbegin(), m_campaigns.cend(),
                                    [](const Campaign& c) { return c.keepsPolling(); });
    // The stop is what ends the polling when no campaign needs it any more. When one still does,
    // the wait begins again in full, even if a pull brought this reply while a poll was pending.
    m_pollTimer->stop();
    if (active) m_pollTimer->start();
}

// The order of the tests is the priority: loading covers whatever else is known, and not enabled
// comes before an error, because a 404 leaves m_error alone.
CampaignsPage::Body CampaignsPage::body() const
{
    if (m_loading) return Body::Loading;
    if (m_notEnabled) return Body::NotEnabled;
    if (m_error) return Body::Offline;
    if (m_campaigns.isEmpty()) return Body::Empty;
    return Body::List;
}

void CampaignsPage::_body()
{
    const Body shown = body();
    m_spinner->setVisible(shown == Body::Loading);
    m_message->setVisible(shown == Body::NotEnabled || shown == Body::Offline || shown == Body::Empty);
    m_list->setVisible(shown == Body::List);
    switch (shown) {
    case Body::NotEnabled:
        _centeredMessage(Icon::inbox, QStringLiteral("Managed bulk campaigns are not turned on for your account yet."),
                         QStringLiteral("Campaigns not enabled"));
        break;
    case Body::Offline:
        _centeredMessage(Icon::offline, *m_error, QStringLiteral("Offline"), true);
        break;
    case Body::Empty:
        _centeredMessage(Icon::campaigns,
                         QStringLiteral("When you send a bulk message, it appears here with live progress."),
                         QStringLiteral("No campaigns yet"));
        break;
    case Body::Loading:
    case Body::List:
        break;
    }
    // Runs in every state, also while the list is hidden: after a 404 m_campaigns is empty, and
    // this call is what removes the old cards.
    _showList();
}

void CampaignsPage::_centeredMessage(Icon icon, const QString& message, const QString& title, bool retry)
{
    // The order changes here: this method takes the message before the title, while set takes the
    // title first.
    m_message->set(icon, title, message, retry);
}

// Keeps the card of each campaign that is still there (matched by id, in order) and updates it in
// place; only new campaigns get a new card and an entrance.
void CampaignsPage::_showList()
{
    QList<CampaignCard*> previous = m_cards;
    QList<CampaignCard*> next;
    next.reserve(m_campaigns.size());
    for (int i = 0; i < m_campaigns.size(); ++i) {
        const Campaign& c = m_campaigns[i];
        auto same = std::find_if(previous.begin(), previous.end(),
                                 [&](CampaignCard* card) { return card->campaign().id == c.id; });
        CampaignCard* card = nullptr;
        if (same != previous.end()) {
            card = *same;
            // A matched card leaves previous, so a repeated id cannot claim it twice, and what
            // remains after the loop belongs to campaigns that are gone and is deleted.
            previous.erase(same);
            card->setCampaign(c);
        } else {
            card = new CampaignCard(c, m_list);
            // The card reports its action with the campaign it shows at the time of the tap.
            connect(card, &CampaignCard::actionRequested, this,
                    [this, card](const QString& action) { _confirmAction(card->campaign(), action); });
            ccEntrance(this, card, i);
        }
        next << card;
    }
    qDeleteAll(previous);
    for (int i = 0; i < next.size(); ++i) {
        // Removing a card and inserting it at i works for kept and new cards alike, as removing
        // one that is not in the layout does nothing. After step i the first i + 1 places are
        // final. When [A, B] becomes [C, A], B is already deleted, C goes to 0 and A to 1.
        m_listColumn->removeWidget(next[i]);
        m_listColumn->insertWidget(i, next[i]);
    }
    m_cards = next;
}

QString CampaignsPage::messageTitle() const { return m_message->isHidden() ? QString() : m_message->title(); }
QString CampaignsPage::messageText() const { return m_message->isHidden() ? QString() : m_message->text(); }
QAbstractButton* CampaignsPage::retryButton() const { return m_message->retryButton(); }

void CampaignsPage::_confirmAction(const Campaign& campaign, const QString& action)
{
    // Pause and resume are sent at once; only a cancel is asked about first.
    if (action != kCancel) {
        _action(campaign, action);
        return;
    }
    // The callback below holds its own copy of the campaign, because a poll may update or delete
    // the card while the question is open, and the reference passed in points into that card.
    ConfirmOptions dialog;
    dialog.title = QStringLiteral("Cancel campaign?");
    dialog.message = QStringLiteral("Recipients not yet sent will be stopped. This cannot be undone.");
    dialog.cancelLabel = QStringLiteral("Keep sending");
    dialog.confirmLabel = QStringLiteral("Cancel campaign");
    dialog.objectName = QStringLiteral("cancelCampaignDialog");
    // Closing it any other way than "Cancel campaign" keeps the campaign.
    cc::whenDone(ConfirmDialog::ask(this, dialog), this, [this, campaign](const QFuture<ConfirmResult>& f) {
        if (ConfirmDialog::confirmed(f)) _action(campaign, kCancel);
    });
}

void CampaignsPage::_action(const Campaign& campaign, const QString& action)
{
    cc::whenDone(BroadcastEndpoints::campaignAction(campaign.id, action), this, [this](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = Reply::of(f);
        if (!Reply::ok(reply)) {
            ccSnack(this, Reply::messageOnly(reply, kActionFailedText), SnackTone::Neutral);
        }
        // Reloads after a refusal as well. The card was not changed ahead of the reply, so this
        // load is what brings the new status, or shows why the action no longer applied, such as a
        // campaign that ended just before the tap.
        _load();
    });
}
