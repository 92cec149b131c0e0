#pragma once
// Bulk (a shell tab): not built yet; shows only that it is not available.
#include "pages/v2/unavailable_page.h"

class MessagesContactsPage : public UnavailableHostedPage {
    Q_OBJECT
public:
    explicit MessagesContactsPage(bool isMobile, QWidget* parent = nullptr);
};
