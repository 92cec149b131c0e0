#pragma once
// Analytics (the settings hub wraps it): not built yet; shows only that it is not available.
#include "pages/v2/unavailable_page.h"

class AnalyticsPage : public UnavailableHostedPage {
    Q_OBJECT
public:
    explicit AnalyticsPage(bool isMobile, QWidget* parent = nullptr);
};
