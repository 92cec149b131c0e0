/*
 * Holds the process-wide addresses of the backend, its socket and the web site, and decides which
 * of them may be used without encryption. load() fills the globals from the arguments and the
 * environment; the getters fall back to a default or a derived address while a global is not a
 * valid URL. The credential check reads the resulting addresses, not the raw settings, so defaults
 * are checked too. The globals have no lock.
 */
#include "platform/app_config.h"

#include "platform/http_client.h"

#include <QProcessEnvironment>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace {
QUrl g_api;
QUrl g_socket;
QUrl g_site;
bool g_plainToOtherHosts = false;

// The first match wins, as "--site URL" or "--site=URL". The next argument is taken as the value
// whatever it looks like, even another option. A name that comes last without a value, or
// "--site=", gives an empty text, which load() treats as not set.
QString optionValue(const QStringList& args, const QString& name)
{
    const QString eq = name + u'=';
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) return args[i + 1];
        if (args[i].startsWith(eq)) return args[i].mid(eq.size());
    }
    return {};
}

QUrl withSlash(QUrl url)
{
    if (url.isValid() && !url.path().endsWith(u'/')) url.setPath(url.path() + u'/');
    return url;
}
} // namespace

// The local backend that the README's run command starts listens here.
QUrl AppConfig::defaultApiBaseUrl() { return QUrl(QStringLiteral("http://127.0.0.1:8787/")); }
QUrl AppConfig::defaultSiteBaseUrl() { return QUrl(QStringLiteral("http://127.0.0.1:8787/site/")); }

QUrl AppConfig::apiBaseUrl() { return g_api.isValid() ? g_api : defaultApiBaseUrl(); }

QUrl AppConfig::socketOrigin()
{
    if (g_socket.isValid()) return g_socket;
    // Only scheme, host and port are carried over, so a path in the API base does not reach the
    // socket. An API address without a port gives -1, which leaves the origin without one too.
    QUrl api = apiBaseUrl();
    QUrl origin;
    origin.setScheme(api.scheme());
    origin.setHost(api.host());
    origin.setPort(api.port());
    return origin;
}

QUrl AppConfig::siteBaseUrl() { return g_site.isValid() ? g_site : defaultSiteBaseUrl(); }

bool AppConfig::isLoopbackHost(const QString& host)
{
    QString name = host.toLower();
    // A fully qualified name may end in a dot: "localhost." is the same host as "localhost".
    if (name.endsWith(u'.')) name.chop(1);
    if (name == u"localhost") return true;
    // Only a literal address counts: a name such as "127.0.0.1.example.com" is another host. Read
    // with the C library's parsers (the network library is not loaded at start): IPv4 in any form
    // inet_aton takes ("127.1", "0x7f.0.0.1"), IPv6 with an optional scope.
    for (QChar c : name)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || c == u'.' || c == u':' || c == u'%')) return false;
    // Only letters, digits, '.', ':' and '%' are left here. This matters for inet_aton, which in
    // common C libraries stops at white space and accepts what stands before it.
    const QByteArray text = name.toLatin1();
    in_addr v4{};
    if (inet_aton(text.constData(), &v4)) return (ntohl(v4.s_addr) >> 24) == 127;
    const qsizetype scope = text.indexOf('%');
    in6_addr v6{};
    // inet_pton takes no scope, so "::1%lo" is parsed as "::1".
    if (inet_pton(AF_INET6, (scope < 0 ? text : text.left(scope)).constData(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool AppConfig::mayCarryCredentials(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https" || scheme == u"wss") return true;
    // Schemes other than these four are refused even for this machine.
    if (scheme != u"http" && scheme != u"ws") return false;
    return g_plainToOtherHosts || isLoopbackHost(url.host());
}

QString AppConfig::addressProblem()
{
    if (!mayCarryCredentials(apiBaseUrl()))
        return QStringLiteral("The backend API base address (--api-base or MORVIK_API_BASE_URL) needs https for a host "
                              "other than this machine. Nothing was sent.");
    // Without a socket origin of its own the socket takes the API's scheme and host, which have
    // just passed, so this message concerns an origin that was set separately.
    if (!mayCarryCredentials(socketOrigin()))
        return QStringLiteral("The socket origin (--socket-origin or MORVIK_SOCKET_ORIGIN) needs wss or https for a "
                              "host other than this machine. Nothing was sent.");
    return {};
}

bool AppConfig::plainHttpToOtherHosts() { return g_plainToOtherHosts; }
void AppConfig::setPlainHttpToOtherHosts(bool allowed) { g_plainToOtherHosts = allowed; }

void AppConfig::setApiBaseUrl(const QUrl& url) { g_api = withSlash(url); }
void AppConfig::setSocketOrigin(const QUrl& url) { g_socket = url; }
void AppConfig::setSiteBaseUrl(const QUrl& url) { g_site = withSlash(url); }

void AppConfig::load(const QStringList& arguments)
{
    const auto env = QProcessEnvironment::systemEnvironment();
    auto pick = [&](const QString& option, const QString& var) {
        const QString v = optionValue(arguments, option);
        return v.isEmpty() ? env.value(var) : v;
    };
    if (const QString v = pick(QStringLiteral("--api-base"), QStringLiteral("MORVIK_API_BASE_URL")); !v.isEmpty())
        setApiBaseUrl(QUrl(v));
    if (const QString v = pick(QStringLiteral("--socket-origin"), QStringLiteral("MORVIK_SOCKET_ORIGIN")); !v.isEmpty())
        setSocketOrigin(QUrl(v));
    if (const QString v = pick(QStringLiteral("--site"), QStringLiteral("MORVIK_SITE_URL")); !v.isEmpty())
        setSiteBaseUrl(QUrl(v));
    // This can only switch the permission on; a variable with a value other than "1" leaves it as
    // it was.
    if (arguments.contains(QStringLiteral("--allow-plain-http")) || env.value(QStringLiteral("MORVIK_ALLOW_PLAIN_HTTP")) == u"1")
        setPlainHttpToOtherHosts(true);
    // How long a transfer may stay silent, and how long a whole request (an upload, a picture) may
    // take, before it counts as a network failure; a lab that tries hanging or trickling backends
    // sets them short. A value that is not a positive number keeps the default.
    const struct {
        const char* option;
        const char* variable;
        void (*set)(std::chrono::milliseconds);
    } bounds[] = {
        {"--transfer-timeout-ms", "MORVIK_TRANSFER_TIMEOUT_MS", &HttpClient::setTransferTimeout},
        {"--request-deadline-ms", "MORVIK_REQUEST_DEADLINE_MS", &HttpClient::setRequestDeadline},
        {"--upload-deadline-ms", "MORVIK_UPLOAD_DEADLINE_MS", &HttpClient::setUploadDeadline},
        {"--picture-deadline-ms", "MORVIK_PICTURE_DEADLINE_MS", &HttpClient::setPictureDeadline},
    };
    for (const auto& bound : bounds) {
        const QString v = pick(QLatin1String(bound.option), QLatin1String(bound.variable));
        if (v.isEmpty()) continue;
        bool ok = false;
        const int ms = v.toInt(&ok);
        // "0", "-5", "10s" and numbers too large for an int are skipped. An option with such a
        // value still hides the environment variable, since pick() has already chosen it.
        if (ok && ms > 0) bound.set(std::chrono::milliseconds(ms));
    }
}
