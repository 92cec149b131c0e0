#pragma once
// AI Assistant: the page is not built yet and shows only that it is not available.
// A full screen with its own top bar; the back arrow pops its route.
#include "pages/v2/unavailable_page.h"

class AiSettingsPage : public UnavailablePage {
    Q_OBJECT
public:
    explicit AiSettingsPage(QWidget* parent = nullptr);
};
