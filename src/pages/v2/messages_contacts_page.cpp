#include "pages/v2/messages_contacts_page.h"

MessagesContactsPage::MessagesContactsPage(bool isMobile, QWidget* parent) : UnavailableHostedPage(QStringLiteral("Bulk"), isMobile, parent) {}
