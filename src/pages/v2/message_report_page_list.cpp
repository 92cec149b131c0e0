#include "pages/v2/message_report_page_list.h"

MessageReportPageList::MessageReportPageList(bool isMobile, QWidget* parent) : UnavailableHostedPage(QStringLiteral("Activity"), isMobile, parent) {}
