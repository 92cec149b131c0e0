#pragma once
// Contacts: the page is not built yet and shows only that it is not available.
// Hosted without a top bar of its own (the settings hub wraps it); isMobile asks for the compact layout.
#include "pages/v2/unavailable_page.h"

class ContactsListPage : public UnavailablePage {
    Q_OBJECT
public:
    explicit ContactsListPage(bool isMobile, QWidget* parent = nullptr);
    bool isMobile() const { return m_isMobile; }

private:
    bool m_isMobile;
};
