#pragma once
// The mobile shell: the compact form of the six tab pages under a floating bottom navigation bar and
// a slim top bar, with its own run of the WhatsApp linking flow. The scheduled-message wizard puts it
// in place of its own screen; from then on it owns the live session's five handler slots, and it
// gives back what it replaced when it closes. The operator leaves it only by logging out.
#include "pages/qr_linking.h"
#include "widgets/cc_pill.h"

#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class CCBottomNav;
class InboxProvider;
class LiveLinkBanner;
class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class SocketService;
class StyledLabel;
struct CCNavItem;

// The mobile shell's linking panel (the desktop gate has its own AuthorizationWidget): the QR code
// beside the help picture, the steps below, all scrolling. Stateless: the shell builds a new one for
// every change.
class MobileAuthorizationWidget : public QWidget {
    Q_OBJECT
public:
    MobileAuthorizationWidget(const QString& qrImage, bool isLinked, bool qrShown, QWidget* parent = nullptr);

    // The decoded code as shown (null while it is decoded, or when the text did not decode).
    QImage qrCode() const;
    QrCodeImage* codeImage() const { return m_code; }

private:
    QrCodeImage* m_code = nullptr;
};

class MobileDashboard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("MobileDashboard");
    static inline const QString kLogoutValue = QStringLiteral("Logout");
    static constexpr int kTabCount = 6;
    // The body's column and the bottom bar under it are at most this wide, centred.
    static constexpr int kMaxBodyWidth = 720;
    static constexpr int kTopBarHeight = 44;

    explicit MobileDashboard(QWidget* parent = nullptr);
    ~MobileDashboard() override;

    // How the wizard opens the shell: a new shell in place of `screen`'s route, under the route name
    // "MobileDashboard", above the screens that were below it.
    static QFuture<QVariant> replaceScreen(QWidget* screen);

    // The page of each tab, made afresh on every visit. The Messages tab is the inbox in its compact
    // form, whose rows push the thread as a full screen.
    static QWidget* makePage(int index);
    // The six bottom-bar entries; only Messages carries the unread dot.
    static QList<CCNavItem> navItems(bool hasUnread);
    // What the floating bottom bar covers at the foot of the body: the bar and the gap below it.
    static int bottomInset();

    using View = QrLinkState::View;
    View view() const { return m_link.view(); }
    bool isLinked() const { return m_link.isLinked; }
    bool isQrShown() const { return m_link.qrShown; }
    // A QR request is on its way (its answer not yet applied).
    bool isAsking() const { return m_link.asking; }
    QString qrImage() const { return m_link.qrImage; }
    int selectedIndex() const { return _selectedIndex; }

    // The selected tab's page while linked (nullptr otherwise): the only page in the tree.
    QWidget* currentPage() const { return m_page; }
    CCBottomNav* bottomNav() const { return m_nav; }
    QAbstractButton* optionsButton() const { return m_options; }
    CCConnectedPill* connectedPill() const { return m_pill; }
    // Says when the live session is down, under the top bar.
    LiveLinkBanner* linkBanner() const { return m_linkBanner; }
    QWidget* adminBanner() const { return m_banner; }
    StyledLabel* adminText() const { return m_bannerText; }
    QWidget* standByNotice() const { return m_standBy; }
    QrRetryRow* retryRow() const { return m_retryRow; }
    // The linking panel while it shows (nullptr otherwise).
    MobileAuthorizationWidget* authorizationWidget() const
    {
        return m_authorization && !m_authorization->isHidden() ? m_authorization : nullptr;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _start();
    void _fillSlots();
    void _restoreSlots();
    // Asks the backend for a QR code and applies the answer.
    void authorized();
    void _onQrCode(const QJsonValue& payload);
    void _onAuthStatus(const QJsonValue& payload);
    void _onItemTapped(int index);
    void _showOptionsMenu();
    void _handleMenuSelection(const QString& value);
    void _onApplicationStateChanged(Qt::ApplicationState state);
    // Shows the current state (the counterpart of a build): while linked the selected page is
    // mounted and the admin message asked for again; otherwise no page is mounted.
    void _rebuild();
    void _buildAdminBanner();
    void _refreshNav();
    QWidget* _buildProfessionalAppBar();
    CCBottomNav* _buildProfessionalBottomNav();
    QWidget* _buildBody();
    void _placeBottomNav();
    // The room on either side of the body's column in a window wider than it.
    int _columnSide() const;

    // What the shell put in a slot, so that it gives a slot back only while its own handler is there.
    struct Handler {
        const MobileDashboard* owner;
        QPointer<MobileDashboard> shell;
        void (MobileDashboard::*apply)(const QJsonValue&);
        void operator()(const QJsonValue& payload) const
        {
            if (shell) (shell.data()->*apply)(payload);
        }
    };
    void _inboxEvent(const QJsonValue& payload, void (InboxProvider::*apply)(const QJsonValue&));
    void _onMessage(const QJsonValue& payload);
    void _onAiSuggestionReady(const QJsonValue& payload);
    void _onAiAutoSent(const QJsonValue& payload);

    QrLinkState m_link;
    QPointer<InboxProvider> _inbox;
    SocketService* _socket = nullptr;
    // What the five slots held before this shell filled them.
    std::function<void(const QJsonValue&)> m_replaced[5];
    int _selectedIndex = 0;
    quint64 m_adminRequest = 0;

    QWidget* m_topBar = nullptr;
    CCConnectedPill* m_pill = nullptr;
    LiveLinkBanner* m_linkBanner = nullptr;
    QAbstractButton* m_options = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_bodyRow = nullptr;
    QWidget* m_banner = nullptr;
    StyledLabel* m_bannerText = nullptr;
    QPointer<QWidget> m_page;
    QWidget* m_standBy = nullptr;
    QrRetryRow* m_retryRow = nullptr;
    MobileAuthorizationWidget* m_authorization = nullptr;
    CCBottomNav* m_nav = nullptr;
};
