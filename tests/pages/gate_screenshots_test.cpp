// Pictures of the sign-in page and the page viewer's frame, for people to look at.
#include "pages/login_page.h"
#include "pages/v2/custom_webview.h"
#include "support/screenshots.h"

CC_SCREENSHOT(LoginPage, 1280, 800) { return new LoginPage; }

CC_SCREENSHOT(PageViewerRefusedAddress, 900, 400)
{
    return new CustomWebView(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("Morvik"), QColor(0x21, 0x96, 0xF3));
}
