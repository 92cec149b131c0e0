#include "platform/page_opener.h"

#include <QDesktopServices>

namespace {
PageOpener* g_override = nullptr;
}

bool PageOpener::isWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool PageOpener::openInBrowser(const QUrl& url)
{
    if (!isWebAddress(url)) return false;
    return launchBrowser(url);
}

PageOpener& PageOpener::instance()
{
    if (g_override) return *g_override;
    static SystemPageOpener system;
    return system;
}

void PageOpener::setInstance(PageOpener* opener) { g_override = opener; }

bool SystemPageOpener::launchBrowser(const QUrl& url) { return QDesktopServices::openUrl(url); }
