// Which addresses may carry the token: https/wss anywhere, plain http/ws only to this machine
// unless the lab option allows other hosts; and the socket client never dials a refused origin.
#include "platform/app_config.h"
#include "platform/http_client.h"
#include "platform/socketio_client.h"
#include "support/await.h"
#include "support/socketio_peer.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

struct LabOption {
    explicit LabOption(bool on) { AppConfig::setPlainHttpToOtherHosts(on); }
    ~LabOption() { AppConfig::setPlainHttpToOtherHosts(false); }
};

TEST(AddressPolicy, PlainSchemesOnlyToThisMachine)
{
    struct Case {
        const char* url;
        bool allowed;      // by default
        bool allowedInLab; // with plain http to other hosts allowed
    };
    const Case cases[] = {
        {"http://127.0.0.1:8787/", true, true},
        {"http://127.8.9.10/", true, true},
        {"ws://127.0.0.1:8788", true, true},
        {"http://localhost/", true, true},
        {"http://LOCALHOST./", true, true},
        {"http://[::1]:8787/", true, true},
        {"ws://[::1]/", true, true},
        {"http://[::ffff:127.0.0.1]/", true, true},
        {"https://backend.example/", true, true},
        {"wss://backend.example/", true, true},
        {"HTTPS://10.0.0.5/", true, true},
        {"http://backend.example/", false, true},
        {"ws://backend.example/", false, true},
        {"http://10.0.0.5:8787/", false, true},
        {"http://192.168.1.2/", false, true},
        {"http://[fe80::1]/", false, true},
        {"http://0.0.0.0/", false, true},
        {"http://128.0.0.1/", false, true},
        // Names that only look like this machine are other hosts.
        {"http://127.0.0.1.example.com/", false, true},
        {"http://localhost.example.com/", false, true},
        {"http://mylocalhost/", false, true},
        // Never a credential address, option or not.
        {"ftp://127.0.0.1/", false, false},
        {"file:///tmp/x", false, false},
        {"127.0.0.1:8787", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(AppConfig::mayCarryCredentials(url), c.allowed) << c.url;
        LabOption lab(true);
        EXPECT_EQ(AppConfig::mayCarryCredentials(url), c.allowedInLab) << c.url << " (lab)";
    }
}

// Host texts as a caller may pass them, past what a parsed address would hold.
TEST(AddressPolicy, OnlyALiteralLoopbackAddressIsThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},     {"127.1", true},          {"0x7f.0.0.1", true},    {"LOCALHOST.", true},
        {"::1", true},           {"::1%lo", true},         {"::ffff:127.0.0.2", true},
        {"", false},             {"%lo", false},           {"127.0.0.1 x", false},  {"127.0.0.1\n", false},
        {"128.0.0.1", false},    {"::2", false},           {"::ffff:10.0.0.1", false}, {"127.0.0.1.example", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(AppConfig::isLoopbackHost(QString::fromUtf8(host)), loopback) << host;
}

TEST(AddressPolicy, TheProblemNamesTheSettingToChange)
{
    const QUrl api = AppConfig::apiBaseUrl();
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:8787/")));
    EXPECT_EQ(AppConfig::addressProblem(), QString());

    // The socket origin follows the API's scheme and host unless set on its own.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://backend.example/")));
    EXPECT_TRUE(AppConfig::addressProblem().contains(u"--api-base")) << AppConfig::addressProblem().toStdString();
    EXPECT_TRUE(AppConfig::addressProblem().contains(u"https"));

    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("https://backend.example/")));
    EXPECT_EQ(AppConfig::addressProblem(), QString());
    AppConfig::setSocketOrigin(QUrl(QStringLiteral("ws://backend.example:8788")));
    EXPECT_TRUE(AppConfig::addressProblem().contains(u"--socket-origin")) << AppConfig::addressProblem().toStdString();
    {
        LabOption lab(true);
        EXPECT_EQ(AppConfig::addressProblem(), QString());
    }
    AppConfig::setSocketOrigin(QUrl());
    AppConfig::setApiBaseUrl(api);
}

TEST(AddressPolicy, LoadReadsTheLabOptionFromTheCommandLine)
{
    AppConfig::load({QStringLiteral("console"), QStringLiteral("--allow-plain-http")});
    EXPECT_TRUE(AppConfig::plainHttpToOtherHosts());
    AppConfig::setPlainHttpToOtherHosts(false);
    AppConfig::load({QStringLiteral("console")});
    EXPECT_FALSE(AppConfig::plainHttpToOtherHosts());
}

TEST(AppConfigOptions, TransferTimeoutComesFromTheCommandLine)
{
    const std::pair<const char*, std::chrono::milliseconds> cases[] = {
        {"1500", std::chrono::milliseconds(1500)}, {"0", HttpClient::kDefaultTransferTimeout},
        {"-5", HttpClient::kDefaultTransferTimeout}, {"soon", HttpClient::kDefaultTransferTimeout}};
    for (const auto& [value, expected] : cases) {
        HttpClient::setTransferTimeout({});
        AppConfig::load({QStringLiteral("console"), QStringLiteral("--transfer-timeout-ms"), QString::fromLatin1(value)});
        EXPECT_EQ(HttpClient::transferTimeout(), expected) << value;
    }
    AppConfig::load({QStringLiteral("console"), QStringLiteral("--transfer-timeout-ms=900")});
    EXPECT_EQ(HttpClient::transferTimeout(), std::chrono::milliseconds(900));
    HttpClient::setTransferTimeout({});
}

TEST(AddressPolicy, TheSocketClientNeverDialsARefusedOrigin)
{
    // Every dial would go through this loopback proxy, so nothing leaves the machine either way.
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    int dials = 0;
    QObject::connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
        while (QTcpSocket* s = proxy.nextPendingConnection()) {
            ++dials;
            s->abort();
            s->deleteLater();
        }
    });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
    {
        SocketIoWebSocketClient refused(QUrl(QStringLiteral("ws://backend.example.invalid:8788")), fastSocketIoOptions());
        refused.open();
        testutil::spin(300);
        EXPECT_EQ(dials, 0);
        refused.close();
    }
    {
        LabOption lab(true);
        SocketIoWebSocketClient allowed(QUrl(QStringLiteral("ws://backend.example.invalid:8788")), fastSocketIoOptions());
        allowed.open();
        EXPECT_TRUE(testutil::waitFor([&] { return dials > 0; }));
        allowed.close();
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

} // namespace
