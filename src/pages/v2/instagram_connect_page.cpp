#include "pages/v2/instagram_connect_page.h"

InstagramConnectPage::InstagramConnectPage(QWidget* parent) : UnavailablePage(QStringLiteral("Instagram"), true, parent) {}
