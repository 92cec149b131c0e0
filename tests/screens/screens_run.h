#pragma once
// The machinery behind `scripts/screens.sh`: the console as an operator sees it, one picture per
// screen and state. Each picture starts from a fresh console (the real root, signed in with a stored
// login), walks to its screen as an operator would, and is grabbed once the screen's requests have
// been answered and the event loop is quiet. The states come from the local backend: its fixture
// data (full), a second backend with nothing in it (empty), its `hang` rule on the screen's own
// requests (loading) and its failure rule on them (failure). A screen's own requests are the GET
// requests made in the full run from the step its walk marks (arm()), so a screen that begins
// asking for more is pictured the same way without any change here.
#include <QFlags>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class DevBackend;
struct ScopedFakeSession;
class MorvikHomePage;
class MobileDashboard;
class MyApp;
class Navigator;
class QAbstractButton;
class SettingsPage;

namespace screens {

enum class State { Full = 1, Empty = 2, Loading = 4, Failure = 8 };
Q_DECLARE_FLAGS(States, State)
Q_DECLARE_OPERATORS_FOR_FLAGS(States)

// What a screen can be pictured in.
inline constexpr States kStill = State::Full;                                           // asks for nothing of its own
inline constexpr States kLoads = State::Full | State::Loading | State::Failure;         // loads, nothing to be empty
inline constexpr States kLists = kLoads | State::Empty;                                 // loads a list or a record

QString stateName(State state);

// The windows a screen is pictured in: the desktop shell at the console's default size and at the
// phone's width (a desktop window can be made that narrow), and the compact shell at the phone's.
enum WindowKind { Desktop = 1, Compact = 2, NarrowDesktop = 4 };
struct Window {
    WindowKind kind;
    QString dir;      // "desktop-1280x800"
    QSize size;
    bool compact;     // the compact (mobile) shell instead of the desktop shell
};

class Stage;

struct Shot {
    QString name;           // the file name without state and extension
    States states;
    // Where it is pictured (WindowKind flags); the narrow desktop window only in the full state.
    int windows = Desktop | Compact;
    // Walks a fresh console to the screen; false (after Stage::fail) when it could not.
    std::function<bool(Stage&)> walk;
    // The walk changes the backend's data (a send, a save): it runs after every other picture of
    // its window, so the others show the fixture data.
    bool changesData = false;
};

// One picture in the making: a fresh console in one window size, against one backend.
class Stage {
public:
    Stage(const Window& window, State state, DevBackend& backend, const QStringList& ownRequests);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const Window& window() const { return m_window; }
    bool compact() const { return m_window.compact; }
    State state() const { return m_state; }
    DevBackend& backend() const { return m_backend; }

    // The console signed in, linked, its shell of this window size showing (the compact shell is
    // opened over the gate as the scheduled-message wizard opens it).
    bool shell();
    bool signIn();
    bool signOut();
    // The console up to its first screen only (the sign-in page, or the gate while it links).
    bool console();
    MyApp& app() const { return *m_root; }
    QWidget* root() const;
    Navigator* nav() const;
    MorvikHomePage* desktopShell() const;
    MobileDashboard* compactShell() const;

    // The requests from here on are the screen's own: in the full run they are noted, in the
    // loading and failure runs the backend hangs or fails them.
    bool arm();
    bool armed() const { return m_armed; }
    // The screen keeps a request of its own waiting on purpose (the gate's stand-by): it has
    // settled once nothing else moves.
    void expectHanging() { m_expectHanging = true; }
    // Run when the picture has been taken (before the next one starts).
    void afterwards(std::function<void()> undo) { m_undo << std::move(undo); }
    // The backend's instance unlinked from the phone until the picture is taken.
    bool unlinked();
    // A live session that never delivers an event (no code, no link), for the gate's states that
    // the socket would otherwise end at once.
    void silentSocket();

    // Steps an operator takes. Each waits (bounded) for its outcome; false after fail() otherwise.
    bool tab(int index);                           // a tab of the shell showing
    QWidget* tabPage() const;                      // the page of the selected tab
    SettingsPage* hub();                           // the Settings tab
    bool hubRow(const QString& title);             // a row of the settings hub, its page pushed
    bool click(QWidget* widget);
    bool clickNamed(const QString& objectName);    // the shown button of this name, anywhere
    QWidget* currentPage() const;                  // the top route's page
    template <class T> T* top() const;             // the top route's page (or a page inside it) as T
    QWidget* shownDialog(const QString& objectName = {}) const;  // a dialog or sheet standing now
    bool waitDialog(const QString& objectName = {});
    // Every wait is bounded (by this unless given); none is a fixed sleep.
    static constexpr int kWaitMs = 15000;
    bool waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs = kWaitMs);
    bool fail(const QString& why);
    QString failure() const { return m_failure; }

    // Once the walk is done: waits until the screen has settled in its state and grabs the window
    // with whatever stands over it.
    bool settle();
    QImage picture() const;
    // The GET requests since arm(), as failure rules name them (under the instance, or under /api/).
    QStringList requestsSinceArm() const;
    // What the loading run left hanging goes, so the next picture has the connections it needs.
    void releaseHung();

private:
    bool linked();

    Window m_window;
    State m_state;
    DevBackend& m_backend;
    QStringList m_ownRequests;
    std::unique_ptr<MyApp> m_root;
    bool m_armed = false;
    bool m_expectHanging = false;
    QList<std::function<void()>> m_undo;
    std::unique_ptr<ScopedFakeSession> m_silentSocket;
    QString m_failure;
};

template <class T>
T* Stage::top() const
{
    QWidget* page = currentPage();
    if (!page) return nullptr;
    if (auto* t = qobject_cast<T*>(page)) return t;
    return page->findChild<T*>();
}

// The pictures to take, in order.
QList<Shot> catalogue();

// Runs every shot of the catalogue (those whose name matches `only`, when given) in each of its
// windows and states; writes DIR/<window>/<name>-<state>.png. Gives the process's exit code:
// 0 when every picture planned was written.
int run(const QString& outDir, const QString& only);

} // namespace screens
