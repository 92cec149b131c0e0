#pragma once
// Activity (a shell tab): not built yet; shows only that it is not available.
#include "pages/v2/unavailable_page.h"

class MessageReportPageList : public UnavailableHostedPage {
    Q_OBJECT
public:
    explicit MessageReportPageList(bool isMobile, QWidget* parent = nullptr);
};
