#include "pages/v2/ai_settings_page.h"

AiSettingsPage::AiSettingsPage(QWidget* parent) : UnavailablePage(QStringLiteral("AI Assistant"), true, parent) {}
