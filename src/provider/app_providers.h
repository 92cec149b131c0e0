#pragma once
// The shared state holders that the root provides above every screen. The root owns one
// AppProviders for its lifetime and installs it with setCurrent(); each holder is created, without
// arguments, the first time a screen asks for it, and destroyed with the AppProviders.
#include <QObject>
#include <QPointer>

class ContactsListProvider;
class InboxProvider;
class ReportProvider;

class AppProviders : public QObject {
    Q_OBJECT
public:
    explicit AppProviders(QObject* parent = nullptr);
    ~AppProviders() override;

    ReportProvider& report();
    ContactsListProvider& contactsList();
    InboxProvider& inbox();

    // The installed holder. Without one (a screen shown on its own, as in a test or a tool) a
    // process-wide holder is made on first use.
    static AppProviders& current();
    // Installs a holder (not owned); nullptr goes back to the process-wide one. A holder that is
    // destroyed while installed uninstalls itself.
    static void setCurrent(AppProviders* providers);

private:
    ReportProvider* m_report = nullptr;
    ContactsListProvider* m_contactsList = nullptr;
    InboxProvider* m_inbox = nullptr;
};
