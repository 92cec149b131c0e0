#include "pages/v2/contacts_list_page.h"

ContactsListPage::ContactsListPage(bool isMobile, QWidget* parent)
    : UnavailablePage(QStringLiteral("Contacts"), false, parent), m_isMobile(isMobile)
{
}
