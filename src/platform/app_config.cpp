#include "platform/app_config.h"

#include <QProcessEnvironment>

namespace {
QUrl g_api;
QUrl g_socket;
QUrl g_site;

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
    QUrl api = apiBaseUrl();
    QUrl origin;
    origin.setScheme(api.scheme());
    origin.setHost(api.host());
    origin.setPort(api.port());
    return origin;
}

QUrl AppConfig::siteBaseUrl() { return g_site.isValid() ? g_site : defaultSiteBaseUrl(); }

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
}
