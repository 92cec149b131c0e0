/*
 * Decides between the linking view and the linked home, and feeds socket events into the inbox.
 * The constructor builds both views and then starts the connection: open the socket, read the
 * login record, join its session, ask for the QR code. Answers and pushed events change m_link,
 * and _rebuild then redraws the page from that state. Replies come back later, so their handlers
 * hold a QPointer to the page and do nothing once it is gone.
 */
#include "pages/dashboard.h"

#include "api/api_service.h"
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/live_link_banner.h"
#include "pages/qr_linking.h"
#include "pages/page_frame.h"
#include "platform/after_first_paint.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/future_utils.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_background.h"
#include "widgets/cc_panel.h"
#include "widgets/styled_label.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kQrEdge = 264;
// A gate whose window is not exposed at once still connects this soon.
constexpr int kLatestConnectMs = 150;

// One factory for the whole process, created on first use. setHomeFactory replaces it and _rebuild
// reads it whenever it needs a new home, so a change does not affect a home that already exists.
DashboardPage::HomeFactory& homeFactory()
{
    static DashboardPage::HomeFactory factory;
    return factory;
}

StyledLabel* text(const QString& value, qreal size, QWidget* parent, int weight = 400)
{
    auto* label = new StyledLabel(value, AppType::body().withSize(size).withWeight(weight).withColor(AppColors::ink), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- AuthorizationWidget -------------------------------------------------------------------------

QImage AuthorizationWidget::qrCode() const { return m_code ? m_code->image() : QImage(); }

// Draws one fixed snapshot of the linking state and has no way to update it; _rebuild creates a
// new widget for each change. When there is no code to show, or the instance is linked, the
// constructor leaves early without a layout or a QR picture.
AuthorizationWidget::AuthorizationWidget(const QString& qrImage, bool isLinked, bool qrShown, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authorizationWidget"));
    if (!qrShown || isLinked) {
        // Takes no space.
        setFixedHeight(0);
        hide();
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 24);
    row->setSpacing(24);

    auto* left = new QWidget(this);
    auto* leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(0, 0, 0, 0);
    leftCol->setSpacing(16);
    leftCol->addSpacing(100);
    auto* card = new QWidget;
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(10);
    cardCol->addWidget(text(tr("To send and receive messages, you have to authorize the instance."), 24, card, 600));
    cardCol->addWidget(text(tr("1. Open WhatsApp on your phone"), 15, card));
    cardCol->addWidget(text(tr("2. Tap Menu or settings and select Linked Devices"), 15, card));
    cardCol->addWidget(text(tr("3. Point your phone to this screen to capture the code"), 15, card));
    cardCol->addWidget(text(tr("A QR code is valid only for 45 seconds. Message sending will be available right after authorization."), 15, card));
    leftCol->addWidget(new CCPanel(card, left));

    m_code = new QrCodeImage(qrImage, kQrEdge, left);
    leftCol->addWidget(m_code, 0, Qt::AlignHCenter);
    leftCol->addStretch(1);
    row->addWidget(left, 2);

    auto* right = new QWidget(this);
    auto* rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(0, 100, 0, 0);
    rightCol->addWidget(new LinkingHelpPicture(right));
    rightCol->addStretch(1);
    row->addWidget(right, 1);
}

// ---- DashboardPage -------------------------------------------------------------------------------

void DashboardPage::setHomeFactory(HomeFactory factory) { homeFactory() = std::move(factory); }

// The order matters: _linkingPage and _linkedPage create the widgets and layouts that _rebuild
// uses, and _start can call _rebuild itself, so it comes last.
DashboardPage::DashboardPage(QWidget* parent, Start start) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardPage"));
    auto* column = pageColumn(this, AppColors::cream);
    m_linkBanner = new LiveLinkBanner(&SocketService::instance(), this);
    column->addWidget(m_linkBanner);
    m_views = new QStackedWidget(this);
    m_views->addWidget(_linkingPage());
    m_views->addWidget(_linkedPage());
    column->addWidget(m_views);
    _rebuild();
    _start(start);
}

DashboardPage::~DashboardPage() = default;

void DashboardPage::_start(Start start)
{
    _inbox = &AppProviders::current().inbox();
    _socket = &SocketService::instance();

    // Every handler checks that this gate still exists: the session may deliver events after it went.
    QPointer<DashboardPage> self(this);
    // The handlers are assigned on the shared socket service rather than connected as signals, so
    // a page created later replaces those of an earlier one. They are in place before _connect
    // opens the connection, so early events find them.
    _socket->onQrCode = [self](const QJsonValue& payload) {
        if (self) self->_onQrCode(payload);
    };
    _socket->onAuthStatus = [self](const QJsonValue& payload) {
        if (self) self->_onAuthStatus(payload);
    };
    _socket->onMessage = [self](const QJsonValue& payload) {
        if (self && self->_inbox) self->_inbox->applyInboundEvent(payload);
    };
    _socket->onAiSuggestionReady = [self](const QJsonValue& payload) {
        if (self && self->_inbox) self->_inbox->applySuggestionEvent(payload);
    };
    _socket->onAiAutoSent = [self](const QJsonValue& payload) {
        if (self && self->_inbox) self->_inbox->applyAutoSentEvent(payload);
    };
    if (_inbox) _inbox->followReconnects(_socket);
    // A "ready" or a new code pushed while the link was down never arrives: still linking, ask again.
    connect(_socket, &SocketService::reconnected, this, [this] {
        // The asking test prevents a second request while one is still waiting for its answer.
        if (!m_link.isLinked && !m_link.asking) authorized();
    });
    // A stored login with an address that would carry the token in the clear: say which setting to
    // change; nothing is sent (the transport and the socket refuse such an address as well).
    if (const QString problem = AppConfig::addressProblem(); !problem.isEmpty()) {
        m_link.noLoginRecord();
        _rebuild();
        // Queued because this runs inside the constructor: the dialog opens from the event loop,
        // once the page has been fully built.
        QMetaObject::invokeMethod(this, [self, problem] {
            if (self) AlertDialog::ask(self, AlertOptions{QStringLiteral("Morvik"), problem, {AlertButton{tr("OK"), true}}, true});
        }, Qt::QueuedConnection);
        return;
    }
    // Comes before the connection, which may be delayed, because the reconnect and retry handlers
    // that test m_link.asking are already live.
    m_link.startAsking();
    // AfterFirstPaint lets the window appear before the connection work begins, with
    // kLatestConnectMs as the limit on the wait; any other start connects inside the constructor.
    if (start == Start::AfterFirstPaint) cc::afterFirstPaint(this, [this] { _connect(); }, kLatestConnectMs);
    else _connect();
}

// Connects and then continues when the login record arrives. The record supplies the instance id,
// so the session cannot be joined any earlier.
void DashboardPage::_connect()
{
    _socket->connectAndListen();
    QPointer<DashboardPage> self(this);
    cc::onResult(SharedService::loginDetails(), [self](std::optional<LoginRecord> record) {
        if (!self) return;
        if (!record) {
            // Signed out meanwhile, or the record is unreadable: nothing to join; offer the way out.
            self->m_link.noLoginRecord();
            self->_rebuild();
            return;
        }
        self->m_link.loginRecordRead();
        // Joined before the QR code is requested, so that events pushed during the request have a
        // session to arrive through.
        if (self->_socket) self->_socket->joinSession(record->instanceId);
        self->authorized();
    });
}

// Starts one round of asking for the code. It does not check whether a round is already running:
// the reconnect and retry handlers do that before they call. The rebuild in between shows the
// asking state while the answer is on its way.
void DashboardPage::authorized()
{
    m_link.startAsking();
    _rebuild();
    QPointer<DashboardPage> self(this);
    cc::onResult(APIService::getQRCode(), [self](std::optional<QJsonValue> answer) {
        if (self) self->_applyQrAnswer(answer);
    });
}

void DashboardPage::_applyQrAnswer(const std::optional<QJsonValue>& answer)
{
    // An empty answer is passed on as well, so m_link decides what a failed request means and the
    // rebuild shows the result.
    m_link.applyAnswer(answer);
    _rebuild();
}

void DashboardPage::_onQrCode(const QJsonValue& payload)
{
    // m_link interprets the payload and gets the rebuild as a callback, so the page is redrawn
    // only when m_link calls for it.
    m_link.onQrEvent(payload, [this] { _rebuild(); });
}

void DashboardPage::_onAuthStatus(const QJsonValue& payload)
{
    // Two callbacks because a status event can lead to two things: redrawing with the new state,
    // or a fresh request for a code through authorized.
    m_link.onAuthEvent(payload, [this] { _rebuild(); }, [this] { authorized(); });
}

// Brings the widgets in line with m_link and can be called at any time. While linked, the home is
// built once and kept through later calls; while not linked, the home is deleted and the
// authorization panel is replaced each time.
void DashboardPage::_rebuild()
{
    if (m_link.isLinked) {
        // m_home turns null when the home is deleted below, so linking again after a break builds
        // a fresh one.
        if (!m_home) {
            const HomeFactory& make = homeFactory();
            QWidget* home = make ? make() : new MorvikHomePage;
            m_home = home;
            m_linkedColumn->addWidget(home, 1);
        }
        m_views->setCurrentWidget(m_linkedPage);
        // Runs on every rebuild while linked, so each one also asks for the admin message again.
        _adminMessageDisplay();
        return;
    }

    // Leaving the linked view drops the shell and with it every tab's state; the banner goes too.
    if (m_home) delete m_home.data();
    // Makes any admin message still on its way outdated: if request 3 is open, the counter moves
    // to 4 and the answer to 3 is dropped, even if the page is linked again by then.
    ++m_adminRequest;
    m_bannerText->clear();
    m_banner->hide();

    m_standBy->setVisible(m_link.showsStandBy());
    m_retryRow->setVisible(m_link.offersRetry());
    auto* next = new AuthorizationWidget(m_link.qrImage, m_link.isLinked, m_link.qrShown, m_linkingPage);
    if (m_authorization) {
        delete m_linkingColumn->replaceWidget(m_authorization, next);  // the layout hands back the old item
        // The layout item does not own its widget, so the old panel has to be deleted separately.
        delete m_authorization;
    } else {
        // First call only. The column then holds a stretch, the stand-by notice, the retry row and
        // a stretch, four items, so index 3 puts the panel just above the last stretch. Later
        // calls replace it in that place.
        m_linkingColumn->insertWidget(m_linkingColumn->count() - 1, next);
    }
    // Shown now rather than on the layout's next turn, so the panel never lags behind the view.
    if (m_link.view() == View::Linking) next->show();
    m_authorization = next;
    // The stack holds the scroll area, m_linkingView; m_linkingPage is the content inside it and
    // would not be found here.
    m_views->setCurrentWidget(m_linkingView);
}

void DashboardPage::_adminMessageDisplay()
{
    // Each call takes a new number and the answer carries it. With requests 5 and 6 both open, the
    // answer to 5 finds the counter at 6 and is ignored, whichever comes back first.
    const quint64 request = ++m_adminRequest;
    QPointer<DashboardPage> self(this);
    cc::onResult(APIService::adminMessage(), [self, request](QString message) {
        // Only the answer to the latest request counts, and only while linked.
        if (!self || request != self->m_adminRequest || !self->m_link.isLinked) return;
        self->m_bannerText->setText(message);
        // An empty message is the normal way to have no banner, and it also removes one shown
        // earlier.
        self->m_banner->setVisible(!message.isEmpty());
    });
}

QWidget* DashboardPage::standBySection(QWidget* parent) { return new StandByNotice(parent); }

// Builds the linking view without its authorization panel, which the first _rebuild inserts. The
// stretches at both ends keep the content vertically centred when there is room to spare.
QWidget* DashboardPage::_linkingPage()
{
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    m_linkingView = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    m_linkingPage = content;
    m_linkingColumn = new QVBoxLayout(content);
    m_linkingColumn->setContentsMargins(0, 0, 0, 0);
    m_linkingColumn->addStretch(1);
    m_standBy = standBySection(content);
    m_linkingColumn->addWidget(m_standBy);

    m_retryRow = new QrRetryRow(content);
    connect(m_retryRow, &QrRetryRow::retryRequested, this, [this] {
        // A click during a running request is ignored, so repeated clicks do not pile up requests.
        if (!m_link.asking) authorized();
    });
    m_linkingColumn->addWidget(m_retryRow);
    m_linkingColumn->addStretch(1);

    scroll->setWidget(new CommandCenterBackground(content));
    return scroll;
}

// Builds the linked view with only the hidden banner in it. _rebuild adds the home below it with
// stretch 1, so the home takes the remaining height.
QWidget* DashboardPage::_linkedPage()
{
    auto* page = new QWidget;
    m_linkedPage = page;
    m_linkedColumn = new QVBoxLayout(page);
    m_linkedColumn->setContentsMargins(0, 0, 0, 0);
    m_linkedColumn->setSpacing(0);

    m_banner = new QWidget(page);
    m_banner->setObjectName(QStringLiteral("adminBanner"));
    m_banner->setAutoFillBackground(true);
    // The selector matches the object name set above, so the two must change together; it also
    // keeps the border and background off the icon and text inside.
    m_banner->setStyleSheet(QStringLiteral("#adminBanner { background: %1; border-bottom: 1px solid %2; }")
                                .arg(AppColors::withOpacity(AppColors::rose, 0.10).name(QColor::HexArgb),
                                     AppColors::withOpacity(AppColors::rose, 0.35).name(QColor::HexArgb)));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(m_banner);
    icon->setTextFormat(Qt::PlainText);
    icon->setText(Icons::text(Icon::howItWorks));
    icon->setFont(Icons::font(18));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::rose.name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    m_bannerText = text(QString(), 14, m_banner);
    m_bannerText->setObjectName(QStringLiteral("adminText"));
    // The message comes from the server, and plain text shows any markup in it literally instead
    // of rendering it.
    m_bannerText->setTextFormat(Qt::PlainText);
    row->addWidget(m_bannerText, 1);
    m_banner->hide();
    m_linkedColumn->addWidget(m_banner);
    return page;
}
