#include "pages/v2/contact_groups_page.h"

ContactGroupsPage::ContactGroupsPage(bool isMobile, QWidget* parent) : UnavailableHostedPage(QStringLiteral("Broadcasts"), isMobile, parent) {}
