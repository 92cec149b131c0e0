/*
 * Builds the settings screen as one scrolling column: the account card, grouped rows that open
 * other screens or site pages, then the delete and logout buttons. The constructor lays everything
 * out and then starts two asynchronous reads, one that may fill the hidden campaigns slot and one
 * that puts the instance id on the card; the second runs again on each show. Row taps go through
 * _open to the Navigator or through _launchURL to the browser. Account deletion is a chain of
 * dialogs: question, progress, then success or error, with the stored login details removed as
 * soon as the backend confirms.
 */
#include "pages/settings_page.h"

#include "api/api_service.h"
#include "api/shared_service.h"
#include "pages/v2/ai_settings_page.h"
#include "pages/v2/analytics_page.h"
#include "pages/v2/business_profile_page.h"
#include "pages/v2/campaigns_page.h"
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/instagram_connect_page.h"
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/message_interval_screen.h"
#include "pages/v2/webhook_settings_screen.h"
#include "platform/app_config.h"
#include "platform/bottom_inset.h"
#include "platform/future_utils.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/page_opener.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/command_center_theme.h"
#include "widgets/box_shadow_effect.h"
#include "widgets/cc_background.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/flat_top_bar.h"
#include "widgets/outlined_button.h"
#include "widgets/styled_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// fromRgba reads 0xAARRGGBB, so the first byte is the opacity. The rose fill has 0x26, that is 38
// of 255 or about 15 percent, and lets the background show through; the other two are opaque.
const QColor kInstagramPink = QColor::fromRgba(0xFFDD2A7B);
const QColor kRoseFill = QColor::fromRgba(0x26C2415E);
const QColor kOkOnGreen = QColor::fromRgba(0xFF053527);

constexpr int kPagePadding = 20;
constexpr int kBottomRoom = 96;
constexpr int kGap = 16;  // between the last row and a floating bar
constexpr int kTile = 36;
constexpr int kTileRadius = 10;
constexpr int kRowPadding = 14;
// The divider starts where the row's text starts: 14 (row padding) + 36 (tile) + 12 (gap set in
// SettingsRow::paintEvent) = 62. Change this together with those three.
constexpr int kDividerIndent = 62;

// The gold progress ring of the deletion dialog; it stands still under reduced motion.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(28, 28);
        // Without the animation m_angle stays 0, so paintEvent draws the same open ring each time.
        if (Motion::reduced()) return;
        auto* turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        // 0 and 360 degrees draw the same picture, so the endless loop has no visible jump between
        // turns.
        turn->setEndValue(360.0);
        turn->setDuration(1000);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toReal();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::gold, 3, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and counterclockwise, so the minus sign makes
        // the ring turn clockwise. At m_angle 90 the arc starts at -1440, the six o'clock point,
        // and spans 4320, which leaves a quarter open. The inset of 2 keeps the 3 px pen, which
        // reaches 1.5 px to each side of the line, inside the widget.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), int(-m_angle * 16), 270 * 16);
    }

private:
    qreal m_angle = 0;
};

// A deletion dialog's picture: a glyph of the icon font.
std::function<QWidget*(QWidget*)> glyph(Icon icon, int size, const QColor& color)
{
    // The capture is by value because the returned function is called later by the dialog, when
    // the arguments of this call are gone.
    return [=](QWidget* parent) { return new CCGlyph(icon, size, color, parent, 0); };
}

// Both callers fill this by position, so the order of the fields matters: a new or moved field has
// to be matched in _showSuccessDialog and _showErrorDialog.
struct ResultDialog {
    QString name;
    bool dismissible;
    Icon icon;
    QColor tone;  // the glyph and the OK button
    QString title;
    QString message;
    QColor okLabel;
};

// A result of the deletion: a glyph, a title, the message and a full-width OK that closes it.
AlertDialog* resultDialog(QWidget* parent, const ResultDialog& r)
{
    // The dialog comes back built but not yet on screen: the caller has to call present(), and can
    // use the future that returns to learn how it was closed.
    AlertOptions o;
    o.objectName = r.name;
    o.dismissible = r.dismissible;
    o.icon = glyph(r.icon, 48, r.tone);
    o.title = r.title;
    o.message = r.message;
    o.centred = true;
    o.buttonHeight = 45;
    AlertButton ok(QStringLiteral("OK"), true);
    ok.fill = r.tone;
    ok.labelColor = r.okLabel;
    ok.bold = true;
    ok.objectName = QStringLiteral("okButton");
    o.buttons = {ok};
    return new AlertDialog(parent, o);
}

} // namespace

// ---------------------------------------------------------------------------------------------

SettingsRow::SettingsRow(Params params, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_params(std::move(params))
{
    // paintEvent draws the title from m_params, not from text(). The text and the accessible name
    // are set so that the button can still be identified by them.
    setText(m_params.title);
    setAccessibleName(m_params.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is worked out once, from the parameters the row was built with, so a subtitle or
    // divider changed later would not resize it.
    setFixedHeight(sizeHint().height());
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        // An empty handler is allowed; the click then does nothing.
        if (onTap) onTap();
    });
}

QSize SettingsRow::sizeHint() const
{
    const int content = m_params.subtitle.isEmpty()
                            ? kTile
                            : int(std::ceil(AppType::titleMd().lineBox() + 2 + AppType::caption().lineBox()));
    // There are 12 px above and below the content and one more for the divider. A row with a title
    // alone is 36 + 24 = 60 px high, or 61 with a divider. A subtitle makes the row higher when
    // the two text lines and their 2 px gap need more than the 36 px tile.
    return {320, qMax(kTile, content) + 2 * 12 + (m_params.showDivider ? 1 : 0)};
}

void SettingsRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int dividerHeight = m_params.showDivider ? 1 : 0;
    // The divider's pixel is left out of the body, so the highlight does not cover it and the tile
    // and texts are centred the same with or without it.
    const QRectF body(0, 0, width(), height() - dividerHeight);
    // A pressed row gets the stronger tint even though the mouse is over it as well, because
    // isDown() picks the opacity.
    if (underMouse() || isDown()) p.fillRect(body, AppColors::withOpacity(AppColors::gold, isDown() ? 0.14 : 0.07));

    const QRectF tile(kRowPadding, (body.height() - kTile) / 2, kTile, kTile);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(m_params.tint, 0.14));
    p.drawRoundedRect(tile, kTileRadius, kTileRadius);
    Icons::paint(p, tile, m_params.icon, 18, m_params.tint);

    const qreal textLeft = tile.right() + 12;
    const qreal chevronLeft = width() - kRowPadding - 16;
    // At a width of 320 the chevron starts at 320 - 14 - 16 = 290 and the text at 14 + 36 + 12 =
    // 62, which leaves 290 - 8 - 62 = 220 px for the text. A very narrow row would go negative, so
    // the width stops at 0. Longer texts are cut with an ellipsis at this width.
    const qreal textWidth = qMax<qreal>(0, chevronLeft - 8 - textLeft);
    const TextStyle title = AppType::titleMd();
    const TextStyle caption = AppType::caption();
    const qreal textHeight = m_params.subtitle.isEmpty() ? title.lineBox() : title.lineBox() + 2 + caption.lineBox();
    qreal y = (body.height() - textHeight) / 2;
    p.setFont(title.font());
    p.setPen(title.color);
    p.drawText(QRectF(textLeft, y, textWidth, title.lineBox()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title.font()).elidedText(m_params.title, Qt::ElideRight, int(textWidth)));
    if (!m_params.subtitle.isEmpty()) {
        y += title.lineBox() + 2;
        p.setFont(caption.font());
        p.setPen(caption.color);
        p.drawText(QRectF(textLeft, y, textWidth, caption.lineBox()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(caption.font()).elidedText(m_params.subtitle, Qt::ElideRight, int(textWidth)));
    }
    Icons::paint(p, QRectF(chevronLeft, 0, 16, body.height()), Icon::chevronRight, 16, AppColors::faint);

    if (m_params.showDivider) p.fillRect(QRectF(kDividerIndent, body.bottom(), width() - kDividerIndent, 1), AppColors::hairlineSoft);
}

// ---------------------------------------------------------------------------------------------

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so the rows stretch with the window; this is
    // what lets the horizontal scroll bar stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A viewport that filled itself would hide the cream that SettingsPage::paintEvent lays under
    // it.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    // The room below the last row takes a host's floating bar: at least what it covers and a gap.
    BottomInset::follow(this, [this](int inset) {
        // With an inset of 60 the bottom margin stays 96, since 60 + 16 is less; with an inset of
        // 100 it grows to 116. The callback writes to m_column, so the column has to be created
        // before follow() is called.
        m_column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, std::max(kBottomRoom, inset + kGap));
    });
    m_column->setSpacing(0);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on; the page paints the cream

    // Pushes a new screen of this kind under the route name.
    auto open = [this](auto make, const char* route) {
        // The page is built on the tap, not here, so each tap gets a new one and building the
        // settings screen creates none of them. The route is kept as a bare pointer, so callers
        // must pass a string literal, which outlives the handler.
        return [this, make, route] { _open(make(), QString::fromLatin1(route)); };
    };
    auto site = [this](const QString& path) { return [this, path] { _launchURL(path); }; };

    // The tables below fill this by position. An empty subtitle gives a row with the title alone,
    // as the Support rows have.
    struct Entry {
        Icon icon;
        QColor tint;
        QString title;
        QString subtitle;
        std::function<void()> onTap;
    };
    struct Section {
        QString title;
        QList<Entry> rows;
    };
    // The sections are split in two lists because the campaigns slot has its place between them,
    // whether or not it is ever filled.
    const QList<Section> before{
        {QStringLiteral("Audience"),
         {{Icon::contacts, AppColors::gold, QStringLiteral("Contacts"), QStringLiteral("View and manage your saved contacts"),
           [this] { _openContacts(); }}}},
    };
    const QList<Section> after{
        {QStringLiteral("Insights"),
         {{Icon::analytics, AppColors::slate, QStringLiteral("Analytics"),
           QStringLiteral("Message volume, success rate and peak hours"), [this] { _openAnalytics(); }}}},
        {QStringLiteral("Business"),
         {{Icon::businessProfile, AppColors::gold, QStringLiteral("Business Profile"),
           QStringLiteral("Identity your AI assistant will use"), open([] { return new BusinessProfilePage; }, "BusinessProfile")},
          {Icon::knowledge, AppColors::gold, QStringLiteral("Knowledge Base"), QStringLiteral("What your AI assistant knows"),
           open([] { return new KnowledgeHomePage; }, "KnowledgeHome")},
          {Icon::aiAssistant, AppColors::green, QStringLiteral("AI Assistant"), QStringLiteral("Drafting and Auto-reply switches"),
           open([] { return new AiSettingsPage; }, "AiSettings")}}},
        {QStringLiteral("Channels"),
         {{Icon::instagram, kInstagramPink, QStringLiteral("Instagram"), QStringLiteral("Connect Instagram DMs to your inbox"),
           open([] { return new InstagramConnectPage; }, "InstagramConnect")}}},
        {QStringLiteral("Workspace"),
         {{Icon::interval, AppColors::amber, QStringLiteral("Message Interval Settings"),
           QStringLiteral("Throttle the gap between sends"), open([] { return new MessageIntervalScreen; }, "CreateScheduledMessage")},
          {Icon::webhook, AppColors::slate, QStringLiteral("Incoming Webhook"), QStringLiteral("POST incoming messages to your server"),
           open([] { return new WebhookSettingsScreen; }, "WebhookSettings")}}},
        {QStringLiteral("Support"),
         {{Icon::howItWorks, AppColors::gold, QStringLiteral("How it works"), {}, site(kHowItWorksPath)},
          {Icon::faq, AppColors::slate, QStringLiteral("FAQ"), {}, site(kFaqPath)},
          {Icon::terms, AppColors::green, QStringLiteral("Terms of Services"), {}, site(kTermsPath)},
          {Icon::privacy, AppColors::inkSoft, QStringLiteral("Privacy policy"), {}, site(kPrivacyPath)}}},
    };
    auto addSections = [this](const QList<Section>& sections) {
        for (const Section& section : sections) {
            m_column->addWidget(_buildSectionHeader(section.title));
            QList<SettingsRow*> rows;
            // The loop variable has to stay a reference: the last row is recognised by comparing
            // addresses, and a copy would never match, so the last row would get a divider too. Of
            // the three Business rows, the first two have a divider and the third has none.
            for (const Entry& e : section.rows)
                rows.append(_buildRow(e.icon, e.onTap, e.tint, e.title, e.subtitle, &e != &section.rows.last()));
            m_column->addWidget(_buildPanel(rows));
        }
    };

    m_column->addWidget(_buildAccountCard());
    addSections(before);
    // Filled once the probe says yes; hidden, it takes no room and adds no spacing.
    m_campaignsSlot = new QWidget(content);
    auto* slotColumn = new QVBoxLayout(m_campaignsSlot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    slotColumn->setSpacing(0);
    m_campaignsSlot->hide();
    m_column->addWidget(m_campaignsSlot);
    addSections(after);

    m_column->addSpacing(24);
    m_column->addWidget(_buildDeleteButton());
    m_column->addSpacing(12);
    m_column->addWidget(_buildLogoutButton());
    // Takes up the spare height in a tall window, so the rows and buttons stay together at the
    // top.
    m_column->addStretch(1);

    // Both calls come after the layout is built because their callbacks use what it created: the
    // probe fills m_campaignsSlot and the refresh writes to m_instanceLabel. The probe runs once
    // in the life of the page.
    m_campaignsAvailable = _probeCampaigns();
    _refreshAccountCard();
}

void SettingsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::cream);
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The login record is read afresh whenever the page is shown again.
    _refreshAccountCard();
}

QUrl SettingsPage::publicPageUrl(const QString& path)
{
    QString base = AppConfig::siteBaseUrl().toString();
    // The path is joined as it is, so it should not begin with a slash: a base ending in "/app"
    // and the path "faq" give "/app/faq". Strict mode turns a malformed address into an invalid
    // QUrl instead of quietly repairing it.
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return QUrl(base + path, QUrl::StrictMode);
}

// isHidden() reads the slot's own state. isVisible() would also be false while the page itself is
// not on screen, even with the section in place.
bool SettingsPage::campaignsSectionShown() const { return !m_campaignsSlot->isHidden(); }

// Gives the placeholder until a login record with an instance id has been read.
QString SettingsPage::shownInstanceId() const { return m_instanceLabel->text(); }

SettingsRow* SettingsPage::row(const QString& title) const
{
    // The search covers the rows that exist at the moment, so "Campaigns" is found once its slot
    // has been filled and gives null before that. Rows are told apart by title alone, so titles
    // should stay unique on the page.
    for (SettingsRow* r : findChildren<SettingsRow*>())
        if (r->params().title == title) return r;
    return nullptr;
}

// --- the campaigns probe ---

QFuture<bool> SettingsPage::_probeCampaigns()
{
    // Nothing resolves the answer once the page is gone (the future is then cancelled).
    cc::Deferred<bool> answer;
    cc::whenDone(APIService::listCampaigns(), this, [this, answer](QFuture<ReplyMap> reply) {
        const ReplyMap map = Reply::of(reply);
        const int status = Reply::status(map);
        const bool available = Reply::ok(map) && status == 200;
        // A probe that got no answer about the account (no connection, a server fault) does not
        // mean the feature is off: the row stays, and the campaigns screen says what it finds.
        const bool unanswered = !Reply::ok(map) && (status == 0 || status >= 500);
        // The row and the resolved answer can differ. A 200 shows the row and resolves true; a
        // refusal such as 403 leaves it hidden and resolves false; a 503 or a status of 0 shows
        // the row but still resolves false. So a false answer does not prove that the section is
        // hidden.
        if (available || unanswered) _showCampaigns();
        answer.resolve(available);
    });
    return answer.future();
}

void SettingsPage::_showCampaigns()
{
    if (!m_campaignsSlot->layout()->isEmpty()) return;
    // The cast relies on the constructor giving the slot a QVBoxLayout; a different layout there
    // needs a change here.
    auto* slotColumn = static_cast<QVBoxLayout*>(m_campaignsSlot->layout());
    slotColumn->addWidget(_buildSectionHeader(QStringLiteral("Campaigns")));
    slotColumn->addWidget(_buildPanel({_buildRow(Icon::campaigns, [this] { _openCampaigns(); }, AppColors::green,
                                                 QStringLiteral("Campaigns"),
                                                 QStringLiteral("Track and control your bulk sends"), false)}));
    // The slot is shown after it has been filled, so it never takes its place in the column empty.
    m_campaignsSlot->show();
}

// --- the account card ---

QWidget* SettingsPage::_buildAccountCard()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    class BrandTile : public QWidget {
    public:
        BrandTile()
        {
            setFixedSize(48, 48);
            setGraphicsEffect(new BoxShadowEffect({BoxShadow{AppColors::goldSplash, 18, -8, QPointF(0, 6)}}, 14, this));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF tile(rect());
            QLinearGradient gold(tile.topLeft(), tile.bottomRight());
            gold.setColorAt(0, AppColors::goldLight);
            gold.setColorAt(1, AppColors::gold);
            p.setPen(Qt::NoPen);
            p.setBrush(gold);
            p.drawRoundedRect(tile, 14, 14);
            Icons::paint(p, tile, Icon::brand, 22, Qt::white);
        }
    };
    layout->addWidget(new BrandTile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The equal stretches above and below keep the two lines centred beside the taller brand tile.
    texts->addStretch(1);
    texts->addWidget(new StyledLabel(QStringLiteral("WhatsApp Instance"), AppType::titleMd(), row));
    // The placeholder stands here until _refreshAccountCard has its first answer.
    m_instanceLabel = new StyledLabel(placeholderId(), AppType::mono(), row);
    m_instanceLabel->setElideMode(Qt::ElideRight);
    m_instanceLabel->setObjectName(QStringLiteral("instanceId"));
    texts->addWidget(m_instanceLabel);
    texts->addStretch(1);
    layout->addLayout(texts, 1);

    CCPanel::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    options.radius = 20;
    return new CCPanel(row, options);
}

void SettingsPage::_refreshAccountCard()
{
    cc::whenDone(SharedService::loginDetails(), this, [this](QFuture<std::optional<LoginRecord>> read) {
        // A read that ends without a result counts as no record, and result() is not called on it.
        // No record and a record with an empty id both bring back the placeholder, so an id shown
        // earlier does not linger after the record has gone.
        const std::optional<LoginRecord> record = read.resultCount() > 0 ? read.result() : std::nullopt;
        const QString id = record ? record->instanceId : QString();
        m_instanceLabel->setText(id.isEmpty() ? placeholderId() : id);
    });
}

// --- sections and rows ---

StyledLabel* SettingsPage::_buildSectionHeader(const QString& title)
{
    auto* header = new StyledLabel(title, AppType::overline().withColor(AppColors::muted));
    // The page column has no spacing of its own, so the space between one panel and the next
    // section comes from these margins: 22 px above the heading and 8 below it.
    header->setContentsMargins(4, 22, 4, 8);
    return header;
}

SettingsRow* SettingsPage::_buildRow(Icon icon, std::function<void()> onTap, const QColor& tint, const QString& title,
                                     const QString& subtitle, bool showDivider)
{
    return new SettingsRow({icon, tint, title, subtitle, showDivider}, std::move(onTap));
}

QWidget* SettingsPage::_buildPanel(const QList<SettingsRow*>& rows)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (SettingsRow* r : rows) layout->addWidget(r);
    CCPanel::Options options;
    // With no padding, the row highlight and the dividers run to the edge of the panel; the rows
    // bring their own inner margins.
    options.padding = QMargins();
    options.radius = 20;
    return new CCPanel(column, options);
}

// --- opening screens and pages ---

void SettingsPage::_open(QWidget* page, const QString& routeName)
{
    Navigator* nav = Navigator::of(this);
    if (!nav) {
        // The pages handed in have no parent yet, so without a navigator to take this one it would
        // leak.
        delete page;
        return;
    }
    nav->push(page, routeName);
}

namespace {
// A wrapped page: the flat top bar (titled or not) over the page background holding the page.
QWidget* wrapped(const QString& title, QWidget* page)
{
    auto* screen = new QWidget;
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FlatTopBar(title, screen));
    // The stretch factor gives the page all the height the bar leaves over.
    column->addWidget(new CommandCenterBackground(page, screen), 1);
    return screen;
}
} // namespace

void SettingsPage::_openContacts() { _open(wrapped(QStringLiteral("Contacts"), new ContactsListPage(true)), QStringLiteral("Contacts")); }

void SettingsPage::_openCampaigns() { _open(new CampaignsPage, QStringLiteral("Campaigns")); }

void SettingsPage::_openAnalytics() { _open(wrapped(QString(), new AnalyticsPage(true)), QStringLiteral("Analytics")); }

// The tap handlers have no use for the result, so it is dropped here; a failure has already been
// reported to the user by the call itself.
void SettingsPage::_launchURL(const QString& path) { _launchUrlInBrowser(path); }

bool SettingsPage::_launchUrlInBrowser(const QString& path)
{
    const QUrl url = publicPageUrl(path);
    const bool opened = PageOpener::instance().openInBrowser(url);
    if (!opened) {
        qDebug().noquote() << "Could not launch" << url.toString() + QStringLiteral(": the desktop did not open it");
        // A click that does nothing looks broken: say so.
        if (OverlayHost* host = OverlayHost::of(this))
            host->showSnackBar(CommandCenterTheme::neutralSnackBar(QStringLiteral("Could not open the page in a browser.")));
    }
    return opened;
}

// --- logout ---

QAbstractButton* SettingsPage::_buildLogoutButton()
{
    m_logoutButton = new OutlinedButton(QStringLiteral("Logout"), {Icon::logOut, 18, AppType::buttonLg().withColor(AppColors::inkSoft),
                                                                   AppColors::panel, AppColors::hairline});
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    connect(m_logoutButton, &QAbstractButton::clicked, this, [this] { _logout(); });
    return m_logoutButton;
}

void SettingsPage::_logout()
{
    qDebug() << "Logout clicked";
    // Logging out acts on the first click with no question asked, unlike deletion.
    SharedService::logout();
}

// --- account deletion ---

QAbstractButton* SettingsPage::_buildDeleteButton()
{
    m_deleteButton = new OutlinedButton(QStringLiteral("Delete Account"),
                                        {Icon::deleteAccount, 18, AppType::buttonLg().withColor(AppColors::rose), kRoseFill,
                                         AppColors::withOpacity(AppColors::rose, 0.33)});
    m_deleteButton->setObjectName(QStringLiteral("deleteAccountButton"));
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { _showDeleteAccountDialog(); });
    return m_deleteButton;
}

void SettingsPage::_showDeleteAccountDialog()
{
    ConfirmOptions o;
    o.objectName = QStringLiteral("deleteConfirmDialog");
    o.title = QStringLiteral("Delete Account");
    o.message = QStringLiteral("Are you sure you want to delete your account?");
    o.detail = QStringLiteral("This action cannot be undone and all your data will be permanently removed.");
    o.confirmStyle = ConfirmStyle::FilledButton;
    // The question cannot be waved away: it has to be answered with one of its buttons.
    o.dismissible = false;
    o.icon = glyph(Icon::danger, 28, AppColors::rose);
    o.radius = 16;
    o.width = 380;
    cc::whenDone(ConfirmDialog::ask(this, o), this, [this](QFuture<ConfirmResult> answer) {
        // Anything other than a clear confirmation leaves the account alone.
        if (ConfirmDialog::confirmed(answer)) _deleteAccount();
    });
}

void SettingsPage::_deleteAccount()
{
    AlertOptions o;
    o.objectName = QStringLiteral("deleteProgressDialog");
    o.dismissible = false;
    o.message = QStringLiteral("Deleting account...");
    o.icon = [](QWidget* parent) { return new Spinner(parent); };
    o.width = 300;
    // The dialog may be destroyed before the reply arrives. The QPointer then turns null and
    // closeProgress does nothing, where a plain pointer would dangle.
    QPointer<AlertDialog> progress = new AlertDialog(this, o);
    progress->present();

    auto closeProgress = [progress] {
        if (progress) progress->finishWith(QVariant());
    };
    cc::whenDone(APIService::deleteAccount(), this, [this, closeProgress](QFuture<bool> done) {
        // The progress dialog goes first, ahead of each branch below. It cannot be dismissed by
        // the user, so a branch that left it open would block the page.
        closeProgress();
        bool deleted = false;
        try {
            if (done.resultCount() == 0) {
                _showErrorDialog(QStringLiteral("An error occurred: the request was cancelled"));
                return;
            }
            deleted = done.result();
        } catch (const std::exception& error) {
            _showErrorDialog(QStringLiteral("An error occurred: ") + QString::fromLocal8Bit(error.what()));
            return;
        }
        // A refusal by the backend keeps the stored login details, so the user stays signed in and
        // can try again. They are removed after a result of true and on no other path here.
        if (!deleted) {
            _showErrorDialog(QStringLiteral("Failed to delete account. Please try again."));
            return;
        }
        // The account is gone on the backend: its credentials go now, not only after "OK", so
        // closing the window on the success dialog keeps nothing of it.
        SharedService::removeLoginDetails();
        _showSuccessDialog();
    });
}

void SettingsPage::_showSuccessDialog()
{
    AlertDialog* dialog = resultDialog(this, {QStringLiteral("deleteSuccessDialog"), false, Icon::success, AppColors::green,
                                              QStringLiteral("Account Deleted"),
                                              QStringLiteral("Your account has been successfully deleted."), kOkOnGreen});
    cc::whenDone(dialog->present(), this, [](QFuture<QVariant> answer) {
        // Logout follows a real answer from the dialog. One that ends with no result, or with an
        // invalid QVariant such as closeProgress passes to its own dialog, does not trigger it.
        // The login details have already been removed by then in either case.
        if (answer.resultCount() > 0 && answer.result().isValid()) SharedService::logout();
    });
}

void SettingsPage::_showErrorDialog(const QString& message)
{
    // This dialog may be dismissed and its answer is ignored: closing it in whatever way returns
    // the user to the settings page, with nothing further to run.
    resultDialog(this, {QStringLiteral("deleteErrorDialog"), true, Icon::failure, AppColors::rose, QStringLiteral("Error"),
                        message, QColor(Qt::white)})
        ->present();
}
