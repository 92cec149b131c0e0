#pragma once
// Where the console finds its backend and the public web site. Each address is a setting: a
// command-line option over an environment variable over the built-in default.
#include <QStringList>
#include <QUrl>

class AppConfig {
public:
    // Backend HTTP API base (scheme and host; endpoint paths begin with "api/").
    static QUrl apiBaseUrl();
    // The socket.io origin; by default the API's scheme, host and port.
    static QUrl socketOrigin();
    // The public web site's base address; page names are appended to it.
    static QUrl siteBaseUrl();

    static void setApiBaseUrl(const QUrl& url);
    static void setSocketOrigin(const QUrl& url);
    static void setSiteBaseUrl(const QUrl& url);

    // Reads --api-base URL, --socket-origin URL, --site URL (and the --name=value forms) over the
    // environment variables MORVIK_API_BASE_URL, MORVIK_SOCKET_ORIGIN and MORVIK_SITE_URL.
    static void load(const QStringList& arguments);

    static QUrl defaultApiBaseUrl();
    static QUrl defaultSiteBaseUrl();
};
