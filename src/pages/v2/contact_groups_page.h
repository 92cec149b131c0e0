#pragma once
// Broadcasts (a shell tab): not built yet; shows only that it is not available.
#include "pages/v2/unavailable_page.h"

class ContactGroupsPage : public UnavailableHostedPage {
    Q_OBJECT
public:
    explicit ContactGroupsPage(bool isMobile, QWidget* parent = nullptr);
};
