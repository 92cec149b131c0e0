#include "pages/my_app.h"

#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/login_page.h"
#include "platform/after_first_paint.h"
#include "platform/frame_pacer.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/app_colors.h"

#include <QVBoxLayout>

namespace {
// A window that is not exposed at once still reads the keyring this soon.
constexpr int kLatestKeyringReadMs = 150;
} // namespace

MyApp::MyApp(QObject* parent) : QObject(parent)
{
    m_providers = new AppProviders(this);
    AppProviders::setCurrent(m_providers);

    m_window = new QWidget;
    m_window->setObjectName(QStringLiteral("mainWindow"));
    m_window->setWindowTitle(QStringLiteral("Morvik"));
    m_window->resize(1280, 800);
    QPalette pal = m_window->palette();
    pal.setColor(QPalette::Window, AppColors::cream);
    m_window->setPalette(pal);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(m_window);
    layout->addWidget(m_navigator);
    OverlayHost::of(m_window);
    new FramePacer(m_window);

    QPointer<MyApp> self(this);
    SharedService::setLogoutNavigation([self] {
        if (self) self->_logoutNavigation();
    });
}

MyApp::~MyApp()
{
    SharedService::setLogoutNavigation({});
    delete m_window.data();
    if (m_providers) AppProviders::setCurrent(nullptr);
}

QFuture<void> MyApp::start()
{
    cc::Deferred<void> running;
    QPointer<MyApp> self(this);
    // The first screen the hint names is shown at once, and the keyring (a library load and a bus
    // round trip) is read once it has painted: the sign-in page needs nothing from it, and the gate
    // reads the record itself after its own first frame. When the record says otherwise after all
    // (an older install, a hint gone wrong), the other first screen replaces the stack.
    const bool hinted = SharedService::hintsStoredRecord();
    run(hinted ? Home::Dashboard : Home::Login);
    const QPointer<QWidget> first = m_navigator->currentPage();
    cc::afterFirstPaint(this, [self, running, first, hinted] {
        cc::onResult(SharedService::readLoginForStart(), [self, running, first, hinted](LoginRead read) {
            const bool signedIn = read.record.has_value();
            if (self && signedIn != hinted && self->_showsStartPage(first)) {
                self->_defaultHome = signedIn ? Home::Dashboard : Home::Login;
                QWidget* page = nullptr;
                if (signedIn) {
                    page = new DashboardPage;
                } else {
                    auto* login = new LoginPage;
                    // A login is stored, but the keyring would not give it: say so, with a way to
                    // ask again, rather than an empty form that looks signed out.
                    if (read.unreadable) login->showStoredLoginProblem(read.problem);
                    page = login;
                }
                self->m_navigator->pushAndRemoveUntil(page, QString(), [](const RouteInfo&) { return false; });
            }
            running.resolve();
        });
    }, kLatestKeyringReadMs);
    return running.future();
}

bool MyApp::_showsStartPage(const QWidget* page) const
{
    if (!page) return false;
    for (const RouteInfo& route : m_navigator->routes())
        if (route.page == page) return true;
    return false;
}

void MyApp::run(Home home)
{
    _defaultHome = home;
    if (_defaultHome == Home::Dashboard) {
        m_navigator->push(new DashboardPage(nullptr, DashboardPage::Start::AfterFirstPaint));
    } else {
        m_navigator->push(new LoginPage);
    }
    m_window->show();
}

void MyApp::_logoutNavigation()
{
    SocketService::instance().leaveSession();
    m_providers->inbox().clearSession();
    m_navigator->pushAndRemoveUntil(new LoginPage, QString(), [](const RouteInfo&) { return false; });
}
