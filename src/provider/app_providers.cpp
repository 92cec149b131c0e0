/*
 * Hands out shared state holders, each made on first request as a child of its AppProviders, which
 * thereby owns it.
 */
#include "provider/app_providers.h"

#include "provider/contacts_list_provider.h"
#include "provider/inbox_provider.h"
#include "provider/report_provider.h"

namespace {
QPointer<AppProviders>& installed()
{
    static QPointer<AppProviders> providers;
    return providers;
}
} // namespace

AppProviders::AppProviders(QObject* parent) : QObject(parent) {}

AppProviders::~AppProviders()
{
    // Only the installed holder clears the slot: one already replaced through setCurrent() must
    // not remove its successor.
    if (installed() == this) installed() = nullptr;
}

ReportProvider& AppProviders::report()
{
    if (!m_report) m_report = new ReportProvider(this);
    return *m_report;
}

ContactsListProvider& AppProviders::contactsList()
{
    if (!m_contactsList) m_contactsList = new ContactsListProvider(this);
    return *m_contactsList;
}

InboxProvider& AppProviders::inbox()
{
    if (!m_inbox) m_inbox = new InboxProvider(this);
    return *m_inbox;
}

AppProviders& AppProviders::current()
{
    if (installed()) return *installed();
    // Held by pointer and never deleted, so it stays valid for callers running during static
    // destruction.
    static AppProviders* fallback = new AppProviders;
    return *fallback;
}

void AppProviders::setCurrent(AppProviders* providers) { installed() = providers; }
