#include "pages/v2/contacts_list_page.h"

ContactsListPage::ContactsListPage(bool isMobile, QWidget* parent) : UnavailableHostedPage(QStringLiteral("Contacts"), isMobile, parent) {}
