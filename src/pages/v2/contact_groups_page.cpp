#include "pages/v2/contact_groups_page.h"

ContactGroupsPage::ContactGroupsPage(bool isMobile, QWidget* parent)
    : UnavailablePage(QStringLiteral("Broadcasts"), false, parent), m_isMobile(isMobile)
{
}
