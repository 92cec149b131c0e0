#include "pages/v2/message_report_page_list.h"

MessageReportPageList::MessageReportPageList(bool isMobile, QWidget* parent)
    : UnavailablePage(QStringLiteral("Activity"), false, parent), m_isMobile(isMobile)
{
}
