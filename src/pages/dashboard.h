#pragma once
// The post-login gate. It connects the live session once per process, joins the instance's room and
// shows the WhatsApp linking QR code until the instance is linked; then it shows the backend's admin
// message above the desktop home shell. A lost link ("disconnect") drops the shell with every tab's
// state and goes back to linking. For as long as it lives it feeds the session's customer messages,
// ready drafts and automatic sends into the inbox state.
#include "pages/qr_linking.h"

#include <QImage>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class InboxProvider;
class LiveLinkBanner;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SocketService;

// The linking view: the steps, the QR code and the help picture. Stateless: the gate builds a new
// one for every change.
class AuthorizationWidget : public QWidget {
    Q_OBJECT
public:
    // Caps on what the backend may hand over as the QR image.
    static constexpr qsizetype kMaxImageText = QrLinkState::kMaxImageText;
    static constexpr int kMaxImageEdge = QrLinkState::kMaxImageEdge;

    AuthorizationWidget(const QString& qrImage, bool isLinked, bool qrShown, QWidget* parent = nullptr);

    // The decoded code as shown (null while it is decoded, or when the text did not decode).
    QImage qrCode() const;
    // The code's picture, once shown (nothing while the gate waits for a code, or is linked).
    QrCodeImage* codeImage() const { return m_code; }

private:
    QrCodeImage* m_code = nullptr;
};

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAlreadyLinked = QrLinkState::kAlreadyLinked;

    // When the gate connects the live session and reads the login record: at once, or (as the first
    // screen of the process) once its first frame has painted, so that the frame does not wait for
    // the network module and the keyring.
    enum class Start { Now, AfterFirstPaint };

    explicit DashboardPage(QWidget* parent = nullptr, Start start = Start::Now);
    ~DashboardPage() override;

    // What the linked view puts under the admin banner: the desktop home shell unless a test
    // installed another maker (an empty function restores the shell).
    using HomeFactory = std::function<QWidget*()>;
    static void setHomeFactory(HomeFactory factory);

    using View = QrLinkState::View;
    View view() const { return m_link.view(); }
    bool isLinked() const { return m_link.isLinked; }
    bool isQrShown() const { return m_link.qrShown; }
    // A QR request is on its way (its answer not yet applied).
    bool isAsking() const { return m_link.asking; }
    QString qrImage() const { return m_link.qrImage; }

    // The home shell while linked (nullptr otherwise).
    QWidget* homeShell() const { return m_home; }
    // The linking view while it shows (nullptr otherwise).
    AuthorizationWidget* authorizationWidget() const { return m_authorization; }
    QWidget* standByNotice() const { return m_standBy; }
    // Says when the live session is down, over the linking view and the shell alike.
    LiveLinkBanner* linkBanner() const { return m_linkBanner; }
    // The admin banner and its text (hidden while there is no message).
    QWidget* adminBanner() const { return m_banner; }
    QLabel* adminText() const { return m_bannerText; }
    // Shown under the stand-by notice when no QR code could be had: ask again, or log out.
    QWidget* retryRow() const { return m_retryRow; }
    QPushButton* retryButton() const { return m_retryRow->retryButton(); }
    QPushButton* logoutButton() const { return m_retryRow->logoutButton(); }

private:
    void _start(Start start);
    // Connects the live session, reads the login record, joins its room and asks for a code.
    void _connect();
    // Asks the backend for a QR code and applies the answer.
    void authorized();
    void _applyQrAnswer(const std::optional<QJsonValue>& answer);
    void _onQrCode(const QJsonValue& payload);
    void _onAuthStatus(const QJsonValue& payload);
    void _setLinked(bool linked);
    // Shows the current state (the counterpart of a rebuild): the linked view builds the shell once
    // and asks for the admin message again; leaving it drops the shell.
    void _rebuild();
    void _adminMessageDisplay();
    QWidget* standBySection(QWidget* parent);
    QWidget* _linkingPage();
    QWidget* _linkedPage();

    QrLinkState m_link;
    SocketService* _socket = nullptr;
    QPointer<InboxProvider> _inbox;
    quint64 m_adminRequest = 0;

    LiveLinkBanner* m_linkBanner = nullptr;
    QStackedWidget* m_views = nullptr;
    QWidget* m_linkingView = nullptr;   // the scrolling page
    QWidget* m_linkingPage = nullptr;   // its content
    QVBoxLayout* m_linkingColumn = nullptr;
    QWidget* m_standBy = nullptr;
    QrRetryRow* m_retryRow = nullptr;
    AuthorizationWidget* m_authorization = nullptr;
    QWidget* m_linkedPage = nullptr;
    QVBoxLayout* m_linkedColumn = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QPointer<QWidget> m_home;
};
