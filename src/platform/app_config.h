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

    // The token travels in every request and in the socket's room, so an address may use plain
    // http or ws only when its host is this machine (localhost, 127.0.0.0/8, ::1), unless plain
    // addresses to other hosts were allowed for a test lab. https and wss are allowed anywhere.
    static bool isLoopbackHost(const QString& host);
    static bool mayCarryCredentials(const QUrl& url);
    // What the operator must change before anything is sent: a sentence naming the first refused
    // setting (API base, then socket origin); "" when both are allowed.
    static QString addressProblem();
    static bool plainHttpToOtherHosts();
    static void setPlainHttpToOtherHosts(bool allowed);

    static void setApiBaseUrl(const QUrl& url);
    static void setSocketOrigin(const QUrl& url);
    static void setSiteBaseUrl(const QUrl& url);

    // Reads --api-base URL, --socket-origin URL, --site URL (and the --name=value forms) over the
    // environment variables MORVIK_API_BASE_URL, MORVIK_SOCKET_ORIGIN and MORVIK_SITE_URL, and
    // --allow-plain-http (or MORVIK_ALLOW_PLAIN_HTTP=1), which allows http/ws to other hosts, and
    // --transfer-timeout-ms MS (or MORVIK_TRANSFER_TIMEOUT_MS), the network client's silence limit,
    // and --request-deadline-ms, --upload-deadline-ms, --picture-deadline-ms (MORVIK_REQUEST_DEADLINE_MS,
    // MORVIK_UPLOAD_DEADLINE_MS, MORVIK_PICTURE_DEADLINE_MS), the whole time a request may take.
    static void load(const QStringList& arguments);

    static QUrl defaultApiBaseUrl();
    static QUrl defaultSiteBaseUrl();
};
