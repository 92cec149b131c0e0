#include "pages/v2/schedule_messages_list_screen_page.h"

ScheduleMessagesListScreenPage::ScheduleMessagesListScreenPage(bool isMobile, QWidget* parent) : UnavailableHostedPage(QStringLiteral("Schedule"), isMobile, parent) {}
