#pragma once
// Schedule (a shell tab): not built yet; shows only that it is not available.
#include "pages/v2/unavailable_page.h"

class ScheduleMessagesListScreenPage : public UnavailableHostedPage {
    Q_OBJECT
public:
    explicit ScheduleMessagesListScreenPage(bool isMobile, QWidget* parent = nullptr);
};
