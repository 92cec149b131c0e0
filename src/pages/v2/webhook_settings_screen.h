#pragma once
// Incoming Webhook: the page is not built yet and shows only that it is not available.
// A full screen with its own top bar; the back arrow pops its route.
#include "pages/v2/unavailable_page.h"

class WebhookSettingsScreen : public UnavailablePage {
    Q_OBJECT
public:
    explicit WebhookSettingsScreen(QWidget* parent = nullptr);
};
