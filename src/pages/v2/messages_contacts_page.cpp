#include "pages/v2/messages_contacts_page.h"

MessagesContactsPage::MessagesContactsPage(bool isMobile, QWidget* parent)
    : UnavailablePage(QStringLiteral("Bulk"), false, parent), m_isMobile(isMobile)
{
}
