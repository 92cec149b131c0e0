#pragma once
// The root of the screen tree: the window with its page routes and overlay host, the shared state
// holders above every screen, and the first screen (the post-login gate when a login record is
// stored, the sign-in page otherwise). Logging out anywhere replaces the whole stack with a fresh
// sign-in page.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>

class AppProviders;
class Navigator;

class MyApp : public QObject {
    Q_OBJECT
public:
    enum class Home { Login, Dashboard };

    explicit MyApp(QObject* parent = nullptr);
    ~MyApp() override;

    // Shows the first screen that the preferences' hint names (the gate when it says a record is
    // stored, else the sign-in page) before the keyring is read, then reads the stored login record
    // once that screen has painted; when the record says otherwise, the other first screen replaces
    // the stack. Completes once the first screen is settled.
    QFuture<void> start();
    // Puts the given first screen on the stack and shows the window.
    void run(Home home);

    QWidget* window() const { return m_window; }
    Navigator* navigator() const { return m_navigator; }
    AppProviders& providers() const { return *m_providers; }
    Home defaultHome() const { return _defaultHome; }

private:
    // What logging out does after the record is gone: leave the instance's room and forget its
    // inbox, so the next sign-in in this process sees nothing of the old business, then show a
    // fresh sign-in page alone on the stack.
    void _logoutNavigation();
    // Whether the page shown first is still on the stack (no sign-in or logout has replaced it).
    bool _showsStartPage(const QWidget* page) const;

    Home _defaultHome = Home::Login;
    AppProviders* m_providers = nullptr;
    QPointer<QWidget> m_window;
    Navigator* m_navigator = nullptr;
};
