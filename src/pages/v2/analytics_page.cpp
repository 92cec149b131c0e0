#include "pages/v2/analytics_page.h"

AnalyticsPage::AnalyticsPage(bool isMobile, QWidget* parent) : UnavailableHostedPage(QStringLiteral("Analytics"), isMobile, parent) {}
