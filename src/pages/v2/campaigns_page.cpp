#include "pages/v2/campaigns_page.h"

CampaignsPage::CampaignsPage(QWidget* parent) : UnavailablePage(QStringLiteral("Campaigns"), true, parent) {}
