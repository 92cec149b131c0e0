#include "pages/v2/message_interval_screen.h"

MessageIntervalScreen::MessageIntervalScreen(QWidget* parent) : UnavailablePage(QStringLiteral("Message Interval Settings"), true, parent) {}
