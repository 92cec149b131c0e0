/*
 * Drives the console through a catalogue of walks and saves a picture of what each one leaves on
 * show. run() starts a full and an empty backend, then for each window builds one Stage per shot
 * and state. A walk brings up the console, calls arm() just before the step that opens its screen,
 * and run() then waits in settle() and takes the picture. The requests logged after arm() in the
 * full run are kept per shot and become the fault rules of its loading and failure runs, so the
 * full run has to come first. Failures travel as a false return, with the reason kept in the
 * Stage.
 */
#include "screens/screens_run.h"

#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/mobile_dashboard.h"
#include "pages/my_app.h"
#include "pages/settings_page.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/modal_barrier.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/preferences.h"
#include "platform/thumbnail_decoder.h"
#include "support/dev_backend.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/screenshots.h"
#include "widgets/cc_bottom_nav.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace screens {

namespace {

// A screen has settled once no request has started or ended for this long (none on its way, or
// only the hung ones): long enough for the single-shot steps a page takes after a reply.
constexpr int kQuietMs = 150;
// Long enough to outlast any picture; the rule is cleared and the request aborted after it.
constexpr int kHangMs = 600000;
// Light compression: the pictures are for looking at, and the run writes hundreds of them.
constexpr int kPngQuality = 80;
// The requests of the gate itself, which every screen stands behind: never hung or failed, else no
// screen beyond the gate could be reached.
const QStringList kGateRequests{QStringLiteral("instance/qrCode"), QStringLiteral("admin-message")};

// Lets the console run for one short turn, sleeping while it has nothing to do.
void turn()
{
    // A nested loop, because main() never enters the application's own one: timers, sockets and
    // repaints move only while this runs. Deferred deletions are sent by hand afterwards, so a
    // page dropped during a turn is really gone before the next condition is checked.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The requests of the console's access managers (the API's and the pictures') that have not ended.
QList<QNetworkReply*> running()
{
    // Replies are found as direct children of the manager that made them, which is where Qt puts
    // them. The list is a snapshot: after another turn its pointers may be stale, so settle() only
    // compares them and never follows them.
    QList<QNetworkReply*> out;
    for (QNetworkAccessManager* manager : {&HttpClient::manager(), &HttpClient::pictureManager()})
        for (QNetworkReply* r : manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            if (r->isRunning()) out << r;
    return out;
}

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

// The word ends the picture's file name, so changing one renames the pictures of that state. The
// switch has no default, which lets the compiler warn when a new State is not named here.
QString stateName(State state)
{
    switch (state) {
    case State::Full: return QStringLiteral("full");
    case State::Empty: return QStringLiteral("empty");
    case State::Loading: return QStringLiteral("loading");
    case State::Failure: return QStringLiteral("failure");
    }
    return {};
}

// --- Stage ---------------------------------------------------------------------------------------

Stage::Stage(const Window& window, State state, DevBackend& backend, const QStringList& ownRequests)
    : m_window(window), m_state(state), m_backend(backend), m_ownRequests(ownRequests)
{
    // The API is pointed at this stage's backend, and rules left there are dropped, before the
    // login is stored and before the walk can cause a request.
    backend.useAsApiBase();
    backend.clearFaults();
    // Signed in as the operator left it; the empty backend holds the same instance. The desktop
    // rail as it first shows (a walk may have opened it).
    Preferences::instance().remove(MorvikHomePage::kCollapsedKey);
    signIn();
}

bool Stage::signIn()
{
    // The result is read only once the future has finished: QFuture::result() would otherwise
    // block, and the event loop that may have to complete the future would stand still.
    const QFuture<bool> stored = SharedService::setLoginDetails(m_backend.instanceId(), m_backend.token());
    return waitFor([&] { return stored.isFinished(); }, QStringLiteral("the login to be stored")) && stored.result();
}

bool Stage::signOut()
{
    const QFuture<bool> removed = SharedService::removeLoginDetails();
    return waitFor([&] { return removed.isFinished(); }, QStringLiteral("the login to be removed"));
}

Stage::~Stage()
{
    // The order matters. Dialogs and the window go first, while the silent session still stands,
    // and their deferred deletions are carried out at once. Only then are the home factory reset,
    // the hung requests aborted and the fault rules cleared, so no page is left to redraw itself.
    // The undo steps come last, in stored order, since they may change the backend's data.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ModalDialog*>(w)) delete w;
    m_root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_silentSocket.reset();
    DashboardPage::setHomeFactory({});
    releaseHung();
    m_backend.clearFaults();
    for (const auto& undo : m_undo) undo();
}

// Null until console() has built the application. nav() and currentPage() pass that null on, so
// these three can be asked at any point of a walk.
QWidget* Stage::root() const { return m_root ? m_root->window() : nullptr; }
Navigator* Stage::nav() const { return m_root ? m_root->navigator() : nullptr; }
QWidget* Stage::currentPage() const { return nav() ? nav()->currentPage() : nullptr; }

MorvikHomePage* Stage::desktopShell() const
{
    // Looks through the whole route stack rather than at the current page, because a walk may have
    // pushed pages over the gate. In the compact window the gate's home is a plain QWidget, so the
    // cast gives null there.
    for (const RouteInfo& route : nav() ? nav()->routes() : QList<RouteInfo>{})
        if (auto* gate = qobject_cast<DashboardPage*>(route.page)) return qobject_cast<MorvikHomePage*>(gate->homeShell());
    return nullptr;
}

MobileDashboard* Stage::compactShell() const
{
    for (const RouteInfo& route : nav() ? nav()->routes() : QList<RouteInfo>{})
        if (auto* shell = qobject_cast<MobileDashboard*>(route.page)) return shell;
    return nullptr;
}

bool Stage::console()
{
    // The window gets its size before start(), so the pages are laid out for it from the
    // beginning.
    m_root = std::make_unique<MyApp>();
    m_root->window()->resize(m_window.size);
    const QFuture<void> started = m_root->start();
    return waitFor([&] { return started.isFinished(); }, QStringLiteral("the console to start"));
}

bool Stage::shell()
{
    // The compact shell stands over the gate, whose desktop shell it never shows.
    if (compact()) DashboardPage::setHomeFactory([] { return new QWidget; });
    // The home factory has to be set before this call, since the gate may build its home while it
    // links. The wait below needs homeShell() to be non-null, and in the compact window the plain
    // QWidget satisfies that.
    if (!console()) return false;
    if (!waitFor([&] {
            auto* gate = qobject_cast<DashboardPage*>(currentPage());
            return gate && gate->view() == DashboardPage::View::Linked && gate->homeShell();
        }, QStringLiteral("the gate to link")))
        return false;
    if (!compact()) return true;
    nav()->push(new MobileDashboard, MobileDashboard::kRouteName);
    return waitFor([&] {
        MobileDashboard* shell = compactShell();
        return shell && shell->view() == MobileDashboard::View::Linked && shell->currentPage();
    }, QStringLiteral("the compact shell to link"));
}

// Marks where the screen's own requests begin, so a walk calls it after reaching the place the
// screen opens from and before the step that opens it. Called later, it would miss requests;
// called earlier, it would count those of the screens on the way, and the loading and failure runs
// would then hang or fail these too.
bool Stage::arm()
{
    m_armed = true;
    // These states get no rules. Emptying the log here is what makes requestsSinceArm() start from
    // this point.
    if (m_state == State::Full || m_state == State::Empty) {
        m_backend.clearRequests();
        return true;
    }
    // One rule per path recorded in the full run. Loading holds the answer back for kHangMs;
    // Failure answers at once with status 500 and a JSON body carrying a message.
    for (const QString& path : m_ownRequests) {
        QJsonObject rule{{"method", "GET"}, {"path", path}};
        if (m_state == State::Loading) rule.insert(QStringLiteral("hangMs"), kHangMs);
        if (m_state == State::Failure) {
            rule.insert(QStringLiteral("status"), 500);
            rule.insert(QStringLiteral("body"), QJsonObject{{"success", false}, {"message", "Service temporarily unavailable"}});
        }
        m_backend.control(QStringLiteral("faults"), rule);
    }
    return true;
}

void Stage::silentSocket() { m_silentSocket = std::make_unique<ScopedFakeSession>(); }

// The link is a state of the backend, which outlives this stage and serves the next one, so
// linking again is registered as an undo step. The lambda takes the backend by reference and not
// through the stage.
bool Stage::unlinked()
{
    m_backend.control(QStringLiteral("disconnect"));
    DevBackend& backend = m_backend;
    afterwards([&backend] { backend.control(QStringLiteral("ready")); });
    return true;
}

QStringList Stage::requestsSinceArm() const
{
    // Turns logged paths into the form that arm() puts in its rules. With instance "abc",
    // "/api/abc/notes/a%20b" splits into api, abc, notes, a%20b; the first two are dropped and the
    // result is "notes/a b". Decoding comes after the split, so an encoded slash does not create a
    // segment while the prefix is being removed. Gate requests and repeats are left out, and the
    // order is that of the first request.
    QStringList paths;
    const QString instance = m_backend.instanceId();
    for (const QJsonValue& v : m_backend.requests()) {
        const QJsonObject r = v.toObject();
        if (r.value(u"method").toString() != u"GET") continue;
        QStringList segments = r.value(u"path").toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.value(0) != u"api") continue;
        segments.removeFirst();
        if (segments.value(0) == instance) segments.removeFirst();
        for (QString& s : segments) s = QUrl::fromPercentEncoding(s.toUtf8());
        const QString path = segments.join(QLatin1Char('/'));
        if (!path.isEmpty() && !kGateRequests.contains(path) && !paths.contains(path)) paths << path;
    }
    return paths;
}

void Stage::releaseHung()
{
    for (QNetworkReply* r : running()) r->abort();
}

// The compact bar's tap handler is called directly, while the desktop item gets a real mouse
// click. Both then wait for the index and for a page, because a selected index alone does not
// prove that there is a page to show.
bool Stage::tab(int index)
{
    if (compact()) {
        MobileDashboard* shell = compactShell();
        if (!shell) return fail(QStringLiteral("no compact shell"));
        shell->bottomNav()->options().onTap(index);
        return waitFor([&] { return shell->selectedIndex() == index && shell->currentPage(); },
                       QStringLiteral("compact tab %1").arg(index));
    }
    MorvikHomePage* shell = desktopShell();
    if (!shell) return fail(QStringLiteral("no desktop shell"));
    if (!click(shell->navItem(index))) return false;
    return waitFor([&] { return shell->selectedIndex() == index && shell->page(index); }, QStringLiteral("desktop tab %1").arg(index));
}

QWidget* Stage::tabPage() const
{
    if (compact()) return compactShell() ? compactShell()->currentPage() : nullptr;
    MorvikHomePage* shell = desktopShell();
    return shell ? shell->page(shell->selectedIndex()) : nullptr;
}

SettingsPage* Stage::hub()
{
    // Settings is tab 5 in both shells. The tab's page may be the hub itself or a page that holds
    // it, so both are tried.
    if (!tab(5)) return nullptr;
    QWidget* page = tabPage();
    auto* hub = qobject_cast<SettingsPage*>(page);
    if (!hub && page) hub = page->findChild<SettingsPage*>();
    if (!hub) fail(QStringLiteral("the Settings tab shows no hub"));
    return hub;
}

bool Stage::hubRow(const QString& title)
{
    SettingsPage* page = hub();
    if (!page) return false;
    // This row belongs to a section that may appear later than the rest of the hub, so it is
    // waited for before the lookup.
    if (title == u"Campaigns" && !waitFor([&] { return page->campaignsSectionShown(); }, QStringLiteral("the campaigns row")))
        return false;
    SettingsRow* row = page->row(title);
    if (!row) return fail(QStringLiteral("no hub row ") + title);
    // The depth is read before the click, since the wait below looks for exactly one more route.
    // arm() comes after the hub and the row have been found, so requests made on the way to them
    // are not counted as the new page's.
    const int depth = nav()->size();
    arm();
    if (!click(row)) return false;
    return waitFor([&] { return nav()->size() == depth + 1; }, QStringLiteral("the page of ") + title);
}

bool Stage::click(QWidget* widget)
{
    if (!widget) return fail(QStringLiteral("nothing to click"));
    // A widget just created may not be laid out yet, and the centre of an empty rectangle is no
    // useful place to click.
    if (!waitFor([&] { return widget->isVisible() && !widget->rect().isEmpty(); }, QStringLiteral("%1 to show").arg(widget->objectName())))
        return false;
    // A disabled button swallows the click without a trace. Failing here names the cause, instead
    // of a later wait giving up on a page that never opens.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->isEnabled())
        return fail(QStringLiteral("%1 is inactive").arg(widget->objectName()));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    return true;
}

bool Stage::clickNamed(const QString& objectName)
{
    // Searches all top-level widgets, so buttons in separate dialog windows are found too. If
    // several visible buttons share the name, the last one found is clicked. The result of
    // waitFor() can be ignored because found stays null when it gives up.
    QAbstractButton* found = nullptr;
    waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* b : top->findChildren<QAbstractButton*>(objectName))
                if (b->isVisible()) found = b;
        return found != nullptr;
    }, QStringLiteral("a button ") + objectName);
    return found ? click(found) : false;
}

QWidget* Stage::shownDialog(const QString& objectName) const
{
    // Dialogs with a window of their own are looked at first, then barriers inside the main
    // window. An empty name accepts whichever visible one comes first. A given name may belong to
    // the barrier itself or to a widget within it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qobject_cast<ModalDialog*>(top) && (objectName.isEmpty() || top->objectName() == objectName))
            return top;
    }
    // Sheets and dialogs drawn inside the window.
    if (QWidget* window = root()) {
        for (auto* barrier : window->findChildren<ModalBarrier*>())
            if (barrier->isVisible()) {
                if (objectName.isEmpty() || barrier->objectName() == objectName) return barrier;
                if (QWidget* inside = barrier->findChild<QWidget*>(objectName); inside && inside->isVisible()) return inside;
            }
    }
    return nullptr;
}

bool Stage::waitDialog(const QString& objectName)
{
    return waitFor([&] { return shownDialog(objectName) != nullptr; },
                   objectName.isEmpty() ? QStringLiteral("a dialog") : QStringLiteral("the dialog ") + objectName);
}

bool Stage::waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs)
{
    // The condition is tested before the deadline, so one that already holds costs no turn, and
    // one that comes true during the last turn still counts.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return fail(QStringLiteral("gave up waiting for ") + what);
        turn();
    }
    return true;
}

bool Stage::fail(const QString& why)
{
    // Only the first reason is kept: later failures mostly follow from it. The constant false lets
    // callers write "return fail(...)".
    if (m_failure.isEmpty()) m_failure = why;
    return false;
}

bool Stage::settle()
{
    const bool hangs = (m_state == State::Loading && !m_ownRequests.isEmpty()) || m_expectHanging;
    QElapsedTimer quiet;
    // The null entry equals no real list of replies, so the first check can never take a hanging
    // screen for unchanged; a second look at the same requests is needed.
    QList<QNetworkReply*> last{nullptr};
    return waitFor([&] {
        const QList<QNetworkReply*> now = running();
        // Loading: the screen's requests hang, so it has settled once they are out and nothing
        // else moves; otherwise once every request has been answered.
        // Pictures that came are still being decoded in the decoders' processes until each is idle.
        using Lane = ThumbnailDecoder::Lane;
        const bool decoded = ThumbnailDecoder::instance(Lane::Picked).isIdle() && ThumbnailDecoder::instance(Lane::Outside).isIdle() &&
                             ThumbnailDecoder::instance(Lane::QrCode).isIdle();
        const bool still = (hangs ? !now.isEmpty() && now == last : now.isEmpty()) && decoded;
        // Any movement restarts the count. If all is still at 0 ms but a request goes out at 100
        // ms, the timer is dropped, and the full 150 ms must pass again after that request has
        // ended.
        if (!still) quiet.invalidate();
        else if (!quiet.isValid()) quiet.start();
        last = now;
        return quiet.isValid() && quiet.elapsed() >= kQuietMs;
    }, hangs ? QStringLiteral("the screen's requests to go out") : QStringLiteral("the screen's requests to be answered"));
}

QImage Stage::picture() const { return screenshots::grabWindow(root()); }

// --- run -----------------------------------------------------------------------------------------

namespace {

// Owns the two backend processes and the folder of fixture files they are started with. The folder
// is declared first, so it is destroyed last, after both backends.
struct Backends {
    QTemporaryDir dir;
    std::unique_ptr<DevBackend> full;
    std::unique_ptr<DevBackend> empty;

    QString error;

    bool start()
    {
        QProcess data;
        data.start(QStringLiteral("node"), {QStringLiteral(CC_SOURCE_DIR "/devbackend/screens-data.js"), dir.path()});
        // Covers a node that cannot be started or takes over 30 seconds as well as a script that
        // ends with an error.
        if (!data.waitForFinished(30000) || data.exitCode() != 0) {
            error = QStringLiteral("the fixture data could not be written: ") + QString::fromUtf8(data.readAllStandardError());
            return false;
        }
        return restart();
    }

    // Fresh backends from the fixture files: each window's pictures start from the same data.
    bool restart()
    {
        // Campaigns move slowly, so one campaign looks the same in every picture of a run.
        // Linked from the start, and linked again only when told (after a picture of the linking).
        const QStringList common{QStringLiteral("--linked"), QStringLiteral("--manual-link"), QStringLiteral("--campaign-pace-ms"),
                                 QStringLiteral("600000")};
        // The assignments destroy the previous backends, so no Stage may be alive across a
        // restart. run() keeps to this, as each Stage lives only within one call of take().
        full = std::make_unique<DevBackend>(common + QStringList{QStringLiteral("--data"), dir.filePath(QStringLiteral("screens-full.json"))});
        empty = std::make_unique<DevBackend>(common + QStringList{QStringLiteral("--data"), dir.filePath(QStringLiteral("screens-empty.json"))});
        if (!full->start()) {
            error = full->error();
            return false;
        }
        if (!empty->start()) {
            error = empty->error();
            return false;
        }
        // Every session state of the accounts page.
        full->control(QStringLiteral("ig-accounts"), {{"preset", "every-state"}});
        // The live session stays with the full backend, whichever one answers the requests.
        AppConfig::setSocketOrigin(full->apiBase());
        // Resolving keeps the API base up to its last slash, so the site address follows the
        // backend to its new port at each restart.
        AppConfig::setSiteBaseUrl(full->apiBase().resolved(QUrl(QStringLiteral("site/"))));
        return true;
    }
};

const QList<Window>& windows()
{
    // The last two have the same size and differ in the compact flag: the third shows the desktop
    // shell squeezed into a phone's width. The list is static and returned by reference, which
    // run() relies on when it recognises the first window by its address.
    static const QList<Window> all{{Desktop, QStringLiteral("desktop-1280x800"), QSize(1280, 800), false},
                                   {Compact, QStringLiteral("compact-420x860"), QSize(420, 860), true},
                                   {NarrowDesktop, QStringLiteral("desktop-420x860"), QSize(420, 860), false}};
    return all;
}

} // namespace

int run(const QString& outDir, const QString& only)
{
    // Set before any window exists, so that animations are reduced from the first page on.
    Motion::setReduced(true);
    Backends backends;
    if (!backends.start()) {
        say(QStringLiteral("screens: ") + backends.error);
        return 1;
    }
    ScopedFakeStores stores;
    // The pattern is not anchored: "set" picks any shot with "set" somewhere in its name. An
    // invalid pattern matches nothing, which ends in exit code 1 below.
    const QRegularExpression filter(only);

    // The walks that change the data go last, in every state, so the others show the fixture's.
    QList<Shot> keeping, changing;
    for (const Shot& shot : catalogue())
        if (only.isEmpty() || filter.match(shot.name).hasMatch()) (shot.changesData ? changing : keeping) << shot;
    // Full must stay first: it fills the request lists that Loading and Failure cannot do without.
    const QList<State> states{State::Full, State::Empty, State::Loading, State::Failure};

    int planned = 0;
    int written = 0;
    QStringList failures;
    QElapsedTimer clock;
    clock.start();
    // Each window's backends listen on new ports: the live session of the window before would keep
    // knocking at the old one and every picture would show the link as lost.
    std::unique_ptr<SocketService> session;
    // Declared after the session, so it runs before the session is destroyed and the global
    // pointer never outlives its object, on the early return too.
    const auto restoreSession = qScopeGuard([] { SocketService::setInstance(nullptr); });
    for (const Window& window : windows()) {
        QDir().mkpath(outDir + QLatin1Char('/') + window.dir);
        if (&window != &windows().first() && !backends.restart()) {
            say(QStringLiteral("screens: ") + backends.error);
            return 1;
        }
        // The pointer is cleared before the assignment below destroys the old session. The new one
        // is made only after restart() has set the new socket origin.
        SocketService::setInstance(nullptr);
        session = std::make_unique<SocketService>();
        SocketService::setInstance(session.get());
        QHash<QString, QStringList> own;  // each shot's own requests, from its full run
        const auto take = [&](const Shot& shot, State state) {
            if (!(shot.windows & window.kind) || !shot.states.testFlag(state)) return;
            if (window.kind == NarrowDesktop && state != State::Full) return;
            ++planned;
            const QString name = QStringLiteral("%1/%2-%3").arg(window.dir, shot.name, stateName(state));
            // Such a shot still counts as planned, so it makes the whole run fail until its
            // catalogue entry leaves these states out or its walk arms earlier. A shot whose full
            // run failed also ends up here.
            if ((state == State::Loading || state == State::Failure) && own.value(shot.name).isEmpty()) {
                failures << name + QStringLiteral(": its full run made no request of its own to hang or fail");
                return;
            }
            // Loading and Failure use the full backend, as their faults are rules laid over its
            // data. The stage is torn down when take() returns, before the next one is built.
            Stage stage(window, state, state == State::Empty ? *backends.empty : *backends.full, own.value(shot.name));
            bool ok = shot.walk(stage);
            if (ok && !stage.armed()) ok = stage.fail(QStringLiteral("the walk never said where the screen's requests begin"));
            ok = ok && stage.settle();
            // Recorded after settling, so requests that a page sends only after its first reply
            // are included.
            if (ok && state == State::Full) own.insert(shot.name, stage.requestsSinceArm());
            if (ok && !stage.picture().save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG", kPngQuality))
                ok = stage.fail(QStringLiteral("the picture could not be written"));
            if (ok) ++written;
            else failures << name + QStringLiteral(": ") + stage.failure();
        };
        // State is the outer loop within a group: shots A and B run as A-full, B-full, A-empty,
        // B-empty and so on. The changing shots begin only when the keeping ones have been through
        // all four states.
        for (const QList<Shot>* group : {&keeping, &changing})
            for (const State state : states)
                for (const Shot& shot : *group) take(shot, state);
    }
    for (const QString& f : failures) say(QStringLiteral("screens: not pictured: ") + f);
    say(QStringLiteral("screens: wrote %1 of %2 pictures into %3 in %4 s").arg(written).arg(planned).arg(outDir)
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    // Zero needs at least one planned picture, so a filter that matches no shot is not reported as
    // success.
    return written == planned && planned > 0 ? 0 : 1;
}

} // namespace screens
