#pragma once
// Contacts (the settings hub wraps it): not built yet; shows only that it is not available.
#include "pages/v2/unavailable_page.h"

class ContactsListPage : public UnavailableHostedPage {
    Q_OBJECT
public:
    explicit ContactsListPage(bool isMobile, QWidget* parent = nullptr);
};
