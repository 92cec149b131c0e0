#pragma once
// Broadcasts: the page is not built yet and shows only that it is not available.
// Hosted without a top bar of its own (a shell tab); isMobile asks for the compact layout.
#include "pages/v2/unavailable_page.h"

class ContactGroupsPage : public UnavailablePage {
    Q_OBJECT
public:
    explicit ContactGroupsPage(bool isMobile, QWidget* parent = nullptr);
    bool isMobile() const { return m_isMobile; }

private:
    bool m_isMobile;
};
