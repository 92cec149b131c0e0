#include "pages/v2/business_profile_page.h"

BusinessProfilePage::BusinessProfilePage(QWidget* parent) : UnavailablePage(QStringLiteral("Business Profile"), true, parent) {}
