#include "pages/mobile_dashboard.h"

#include "platform/overlay_host.h"

#include "api/api_service.h"
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/live_link_banner.h"
#include "pages/settings_page.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/inbox_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "platform/bottom_inset.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/popup_menu.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "utils/responsive_text.h"
#include "widgets/cc_app_header.h"
#include "widgets/cc_background.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/styled_label.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kQrEdge = 220;
constexpr int kNavGapBelow = 8;

// The five slots in the order the shell keeps what it replaced.
SocketHandler SocketService::* const kSlots[] = {
    &SocketService::onQrCode,     &SocketService::onAuthStatus, &SocketService::onMessage,
    &SocketService::onAiSuggestionReady, &SocketService::onAiAutoSent,
};

// The options button of the top bar: a rounded panel tile with the "more" glyph.
class OptionsButton : public QAbstractButton {
public:
    explicit OptionsButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("mobileOptionsButton"));
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Options"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(AppColors::panel);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
        Icons::paint(p, QRectF(rect()), Icon::more, 16, AppColors::inkSoft);
    }
};

// The admin message's card: a rounded amber gradient under a megaphone and one white line. A message
// longer than the line is cut with an ellipsis and a chevron; a tap opens it whole, wrapped, and a
// second tap closes it again (the compact shell has no other place where it could be read).
class AdminBannerCard : public QWidget {
public:
    explicit AdminBannerCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("adminBanner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setTextFormat(Qt::PlainText);
        icon->setText(Icons::text(Icon::adminNotice));
        icon->setFont(Icons::font(18));
        icon->setStyleSheet(QStringLiteral("color: white;"));
        row->addWidget(icon, 0, Qt::AlignTop);
        text = new StyledLabel(QString(), AppType::body().withSize(11).withWeight(500).withColor(Qt::white), this);
        text->setObjectName(QStringLiteral("adminText"));
        // The backend's text, shown as it is.
        text->setTextFormat(Qt::PlainText);
        text->setElideMode(Qt::ElideRight);
        text->installEventFilter(this);
        row->addWidget(text, 1);
        m_more = new CCGlyph(Icon::chevronDown, 14, Qt::white, this);
        m_more->setObjectName(QStringLiteral("adminMore"));
        m_more->hide();
        row->addWidget(m_more, 0, Qt::AlignTop);
    }
    StyledLabel* text = nullptr;
    bool isOpen() const { return m_open; }
    // Whether the message is longer than its one line.
    bool isCut() const { return text->fontMetrics().horizontalAdvance(text->text()) > text->width(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(QPointF(0, 0), QPointF(width(), 0));
        fill.setColorAt(0, AppColors::amber);
        fill.setColorAt(1, QColor(0xFF8F6116u));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        if (!m_open && !isCut()) return;
        m_open = !m_open;
        if (m_open) {
            text->setElideMode(Qt::ElideNone);
            text->setWordWrap(true);
        } else {
            text->setElideMode(Qt::ElideRight);
        }
        followText();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A new text or width may cut the line or let it fit.
        if (watched == text && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) followText();
        return QWidget::eventFilter(watched, event);
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        followText();
    }

public:
    // Called after every new text: a new message starts closed.
    void textChanged()
    {
        if (m_open) {
            m_open = false;
            text->setElideMode(Qt::ElideRight);
        }
        followText();
    }

private:
    void followText()
    {
        const bool cut = !m_open && isCut();
        m_more->setVisible(cut);
        setCursor(cut || m_open ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    CCGlyph* m_more = nullptr;
    bool m_open = false;
};

// A glyph of the icon font as a menu icon.
QIcon glyphIcon(Icon icon, int size, const QColor& color)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, QRectF(0, 0, size, size), icon, size, color);
    p.end();
    return QIcon(pixmap);
}

ResponsiveTextWidget* stepLine(const QString& text, qreal size, QWidget* parent)
{
    return new ResponsiveTextWidget(text, size, Qt::black, 400, parent);
}

// The Messages tab: the compact inbox without split-view callbacks, so that a row pushes its thread
// as a full screen.
QWidget* makeMessagesTab()
{
    InboxPage::Params params;
    params.isMobile = true;
    return new InboxPage(std::move(params), &AppProviders::current().inbox());
}

} // namespace

// ---- MobileAuthorizationWidget -------------------------------------------------------------------

QImage MobileAuthorizationWidget::qrCode() const { return m_code ? m_code->image() : QImage(); }

MobileAuthorizationWidget::MobileAuthorizationWidget(const QString& qrImage, bool isLinked, bool qrShown,
                                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mobileAuthorizationWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!qrShown || isLinked) {
        // Takes no space.
        setFixedHeight(0);
        hide();
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16 + MobileDashboard::bottomInset());
    col->setSpacing(16);

    // The code and the help picture share the width 2 to 1, both against the top.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* codeColumn = new QVBoxLayout;
    m_code = new QrCodeImage(qrImage, kQrEdge, content);
    codeColumn->addWidget(m_code, 0, Qt::AlignHCenter);
    codeColumn->addStretch(1);
    row->addLayout(codeColumn, 2);
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addWidget(new LinkingHelpPicture(content));
    helpColumn->addStretch(1);
    row->addLayout(helpColumn, 1);
    col->addLayout(row);

    auto* card = new QWidget;
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(10);
    cardCol->addWidget(stepLine(tr("To send and receive messages, you have to authorize the instance."), 20, card));
    cardCol->addWidget(stepLine(tr("1. Open WhatsApp on your phone"), 15, card));
    cardCol->addWidget(stepLine(tr("2. Tap Menu or settings and select Linked Devices"), 15, card));
    cardCol->addWidget(stepLine(tr("3. Point your phone to this screen to capture the code"), 15, card));
    cardCol->addWidget(stepLine(
        tr("A QR code is valid only for 45 seconds. Message sending will be available right after authorization."), 15,
        card));
    auto* panel = new CCPanel(card, content);
    // A button's policy would hold the card at its one-line width; the lines wrap instead.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    col->addWidget(panel);
    col->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll);
}

// ---- MobileDashboard -----------------------------------------------------------------------------

MobileDashboard::MobileDashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mobileDashboard"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::cream);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildProfessionalAppBar());
    m_linkBanner = new LiveLinkBanner(&SocketService::instance(), this);
    column->addWidget(m_linkBanner);
    column->addWidget(_buildBody(), 1);
    // The bar floats over the body, which extends behind it.
    m_nav = _buildProfessionalBottomNav();
    _start();
    _rebuild();
}

MobileDashboard::~MobileDashboard() { _restoreSlots(); }

QFuture<QVariant> MobileDashboard::replaceScreen(QWidget* screen)
{
    Navigator* navigator = Navigator::of(screen);
    if (!navigator || navigator->currentPage() != screen) return cc::readyFuture(QVariant());
    return navigator->replace(new MobileDashboard, kRouteName);
}

QWidget* MobileDashboard::makePage(int index)
{
    switch (index) {
    case 0: return makeMessagesTab();
    case 1: return new MessagesContactsPage(true);
    case 2: return new ScheduleMessagesListScreenPage(true);
    case 3: return new ContactGroupsPage(true);
    case 4: return new MessageReportPageList(true);
    case 5: return new SettingsPage;
    default: return nullptr;
    }
}

QList<CCNavItem> MobileDashboard::navItems(bool hasUnread)
{
    return {
        {Icon::messages, QStringLiteral("Messages"), hasUnread},
        {Icon::bulk, QStringLiteral("Bulk"), false},
        {Icon::schedule, QStringLiteral("Schedule"), false},
        {Icon::broadcasts, QStringLiteral("Broadcasts"), false},
        {Icon::activity, QStringLiteral("Activity"), false},
        {Icon::settings, QStringLiteral("Settings"), false},
    };
}

void MobileDashboard::_start()
{
    // A return to the foreground reloads the first page of conversations.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MobileDashboard::_onApplicationStateChanged);
    _inbox = &AppProviders::current().inbox();
    _socket = &SocketService::instance();
    _fillSlots();
    if (_inbox) _inbox->followReconnects(_socket);
    // The pill never says "Connected" while no live update can arrive.
    m_pill->setConnected(_socket->linkState() != SocketService::LinkState::Down);
    connect(_socket, &SocketService::linkStateChanged, this, [this](SocketService::LinkState state) {
        m_pill->setConnected(state != SocketService::LinkState::Down);
    });
    // A "ready" or a new code pushed while the link was down never arrives: still linking, ask again.
    connect(_socket, &SocketService::reconnected, this, [this] {
        if (!m_link.isLinked && !m_link.asking) authorized();
    });
    _socket->connectAndListen();

    m_link.startAsking();
    cc::whenDone(SharedService::loginDetails(), this, [this](QFuture<std::optional<LoginRecord>> f) {
        const std::optional<LoginRecord> record = f.resultCount() ? f.result() : std::nullopt;
        if (!record) {
            // Signed out meanwhile, or the record is unreadable: nothing to join; offer the way out.
            m_link.noLoginRecord();
            _rebuild();
            return;
        }
        m_link.loginRecordRead();
        if (_socket) _socket->joinSession(record->instanceId);
        authorized();
    });
}

void MobileDashboard::_fillSlots()
{
    void (MobileDashboard::*const apply[])(const QJsonValue&) = {
        &MobileDashboard::_onQrCode,           &MobileDashboard::_onAuthStatus, &MobileDashboard::_onMessage,
        &MobileDashboard::_onAiSuggestionReady, &MobileDashboard::_onAiAutoSent,
    };
    for (int i = 0; i < 5; ++i) {
        SocketHandler& slot = _socket->*kSlots[i];
        m_replaced[i] = std::exchange(slot, Handler{this, QPointer<MobileDashboard>(this), apply[i]});
    }
}

void MobileDashboard::_restoreSlots()
{
    if (!_socket) return;
    // A slot is given back only while it still holds this shell's handler: one that a later screen
    // took over is that screen's to give back.
    for (int i = 0; i < 5; ++i) {
        SocketHandler& slot = _socket->*kSlots[i];
        const Handler* mine = slot.target<Handler>();
        if (mine && mine->owner == this) slot = std::move(m_replaced[i]);
    }
}

void MobileDashboard::authorized()
{
    m_link.startAsking();
    _rebuild();
    cc::whenDone(APIService::getQRCode(), this, [this](QFuture<std::optional<QJsonValue>> f) {
        m_link.applyAnswer(f.resultCount() ? f.result() : std::nullopt);
        _rebuild();
    });
}

void MobileDashboard::_onQrCode(const QJsonValue& payload)
{
    m_link.onQrEvent(payload, [this] { _rebuild(); });
}

void MobileDashboard::_onAuthStatus(const QJsonValue& payload)
{
    m_link.onAuthEvent(payload, [this] { _rebuild(); }, [this] { authorized(); });
}

void MobileDashboard::_inboxEvent(const QJsonValue& payload, void (InboxProvider::*apply)(const QJsonValue&))
{
    if (_inbox) (_inbox.data()->*apply)(payload);
}

void MobileDashboard::_onMessage(const QJsonValue& payload) { _inboxEvent(payload, &InboxProvider::applyInboundEvent); }

void MobileDashboard::_onAiSuggestionReady(const QJsonValue& payload)
{
    _inboxEvent(payload, &InboxProvider::applySuggestionEvent);
}

void MobileDashboard::_onAiAutoSent(const QJsonValue& payload)
{
    _inboxEvent(payload, &InboxProvider::applyAutoSentEvent);
}

void MobileDashboard::_onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && _inbox) _inbox->refresh();
}

void MobileDashboard::_onItemTapped(int index)
{
    if (index < 0 || index >= kTabCount) return;
    if (index != _selectedIndex && m_page) {
        // Only the selected tab's page lives: the next visit builds it afresh.
        delete m_page.data();
    }
    _selectedIndex = index;
    _rebuild();
}

void MobileDashboard::_rebuild()
{
    // The system status bar's style (transparent, dark icons) is the platform's concern on the desktop.
    const bool linked = m_link.isLinked;
    m_pill->setVisible(linked);
    m_options->setVisible(linked);
    _refreshNav();

    if (linked) {
        if (!m_page) {
            QWidget* page = makePage(_selectedIndex);
            // The page extends behind the floating bar; it keeps its floating button and the end of
            // its scrolling above it.
            BottomInset::set(page, bottomInset());
            page->setParent(m_body);
            m_page = page;
            m_column->insertWidget(1, page, 1);
            page->show();
        }
        _buildAdminBanner();
    } else {
        if (m_page) delete m_page.data();
        ++m_adminRequest;
        m_bannerText->clear();
        m_banner->hide();
    }

    m_standBy->setVisible(m_link.showsStandBy());
    m_retryRow->setVisible(m_link.offersRetry());
    auto* next = new MobileAuthorizationWidget(m_link.qrImage, m_link.isLinked, m_link.qrShown, m_body);
    if (m_authorization) {
        delete m_column->replaceWidget(m_authorization, next);  // the layout hands back the old item
        delete m_authorization;
    } else {
        m_column->insertWidget(m_column->count() - 1, next);
    }
    // Shown now rather than on the layout's next turn, so the panel never lags behind the view.
    if (m_link.view() == View::Linking) next->show();
    m_authorization = next;
    m_column->setStretchFactor(next, next->isHidden() ? 0 : 1);
    m_nav->raise();
}

void MobileDashboard::_buildAdminBanner()
{
    const quint64 request = ++m_adminRequest;
    cc::whenDone(APIService::adminMessage(), this, [this, request](QFuture<QString> f) {
        // Only the answer to the latest request counts, and only while linked.
        if (request != m_adminRequest || !m_link.isLinked) return;
        const QString message = f.resultCount() ? f.result() : QString();
        m_bannerText->setText(message);
        m_banner->setVisible(!message.isEmpty());
        static_cast<AdminBannerCard*>(m_banner)->textChanged();
    });
}

void MobileDashboard::_refreshNav()
{
    CCBottomNav::Options options = m_nav->options();
    options.items = navItems(_inbox && _inbox->hasUnread());
    options.currentIndex = _selectedIndex;
    m_nav->setOptions(std::move(options));
}

QWidget* MobileDashboard::_buildProfessionalAppBar()
{
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("mobileTopBar"));
    m_topBar->setFixedHeight(kTopBarHeight);
    auto* row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(new CCBrandMark(34, m_topBar));
    row->addWidget(new CCWordmark(19, m_topBar));
    row->addStretch(1);
    m_pill = new CCConnectedPill(m_topBar);
    row->addWidget(m_pill);
    m_options = new OptionsButton(m_topBar);
    connect(m_options, &QAbstractButton::clicked, this, &MobileDashboard::_showOptionsMenu);
    row->addWidget(m_options);
    return m_topBar;
}

CCBottomNav* MobileDashboard::_buildProfessionalBottomNav()
{
    CCBottomNav::Options options;
    options.items = navItems(_inbox && _inbox->hasUnread());
    options.currentIndex = _selectedIndex;
    options.onTap = [this](int index) { _onItemTapped(index); };
    auto* nav = new CCBottomNav(std::move(options), this);
    nav->setObjectName(QStringLiteral("mobileBottomNav"));
    // The bar follows the inbox, so the unread dot follows every change of the conversations.
    connect(&AppProviders::current().inbox(), &InboxProvider::changed, nav, [this] { _refreshNav(); });
    return nav;
}

QWidget* MobileDashboard::_buildBody()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mobileBody"));
    m_body = content;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* banner = new AdminBannerCard(content);
    m_banner = banner;
    m_bannerText = banner->text;
    m_banner->hide();
    auto* bannerRow = new QVBoxLayout;
    bannerRow->setContentsMargins(12, 8, 12, 4);
    bannerRow->addWidget(m_banner);
    m_column->addLayout(bannerRow);

    m_standBy = new StandByNotice(content);
    m_column->addWidget(m_standBy);
    m_retryRow = new QrRetryRow(content);
    connect(m_retryRow, &QrRetryRow::retryRequested, this, [this] {
        if (!m_link.asking) authorized();
    });
    m_column->addWidget(m_retryRow);
    // Takes what the page or the linking panel leaves, so that the column stays at the top.
    m_column->addStretch(0);

    // The whole width of a phone; in a wider window (the desktop's, where the console continues
    // after a new schedule) a centred column, so the compact pages keep their proportions. The
    // sides are stretches, not margins: margins set for a wide window would be part of the
    // window's minimum width, and it could not be narrowed again.
    auto* holder = new QWidget;
    m_bodyRow = new QHBoxLayout(holder);
    m_bodyRow->setContentsMargins(0, 0, 0, 0);
    m_bodyRow->setSpacing(0);
    content->setMaximumWidth(kMaxBodyWidth);
    m_bodyRow->addStretch(0);
    m_bodyRow->addWidget(content, 1);
    m_bodyRow->addStretch(0);
    return new CommandCenterBackground(holder, this);
}

int MobileDashboard::bottomInset() { return int(std::ceil(CCBottomNav::height())) + kNavGapBelow; }

void MobileDashboard::_placeBottomNav()
{
    if (!m_nav) return;
    const int h = int(std::ceil(CCBottomNav::height()));
    // Under the body's column, as wide as it.
    const int side = _columnSide();
    m_nav->setGeometry(side, height() - h - kNavGapBelow, width() - 2 * side, h);
    m_nav->raise();
}

void MobileDashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Snack bars float above the bottom bar, never over it.
    if (m_nav) OverlayHost::of(this)->keepAboveBottomWidget(m_nav);
}

int MobileDashboard::_columnSide() const { return qMax(0, (width() - kMaxBodyWidth) / 2); }

void MobileDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeBottomNav();
}

void MobileDashboard::_showOptionsMenu()
{
    auto* menu = new PopupMenu(this, {{tr("Logout"), kLogoutValue, glyphIcon(Icon::logOut, 20, QColor(0xFF1A1A1Au))}});
    menu->setObjectName(QStringLiteral("mobileOptionsMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu { border-radius: 10px; } QMenu::item { min-height: 48px; }"));
    // Placed against the whole shell: 180 in from its right edge, 110 below its top.
    const QPoint at = mapToGlobal(QPoint(qMax(0, width() - 180), 110));
    cc::whenDone(menu->popupAt(at), this, [this](QFuture<std::optional<QVariant>> f) {
        const std::optional<QVariant> chosen = f.resultCount() ? f.result() : std::nullopt;
        if (chosen) _handleMenuSelection(chosen->toString());
    });
}

void MobileDashboard::_handleMenuSelection(const QString& value)
{
    if (value == kLogoutValue) SharedService::logout();
}
