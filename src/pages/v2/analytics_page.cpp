#include "pages/v2/analytics_page.h"

AnalyticsPage::AnalyticsPage(bool isMobile, QWidget* parent)
    : UnavailablePage(QStringLiteral("Analytics"), false, parent), m_isMobile(isMobile)
{
}
