#include "pages/v2/webhook_settings_screen.h"

WebhookSettingsScreen::WebhookSettingsScreen(QWidget* parent) : UnavailablePage(QStringLiteral("Incoming Webhook"), true, parent) {}
