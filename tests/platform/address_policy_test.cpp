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

TEST(AppConfigOptions, TransferBoundsComeFromTheCommandLineOrTheEnvironment)
{
    using std::chrono::milliseconds;
    const struct {
        const char* option;
        const char* variable;
        milliseconds (*get)();
        void (*set)(milliseconds);
        milliseconds fallback;
    } bounds[] = {
        {"--transfer-timeout-ms", "MORVIK_TRANSFER_TIMEOUT_MS", &HttpClient::transferTimeout, &HttpClient::setTransferTimeout,
         HttpClient::kDefaultTransferTimeout},
        {"--request-deadline-ms", "MORVIK_REQUEST_DEADLINE_MS", &HttpClient::requestDeadline, &HttpClient::setRequestDeadline,
         HttpClient::kDefaultRequestDeadline},
        {"--upload-deadline-ms", "MORVIK_UPLOAD_DEADLINE_MS", &HttpClient::uploadDeadline, &HttpClient::setUploadDeadline,
         HttpClient::kDefaultUploadDeadline},
        {"--picture-deadline-ms", "MORVIK_PICTURE_DEADLINE_MS", &HttpClient::pictureDeadline, &HttpClient::setPictureDeadline,
         HttpClient::kDefaultPictureDeadline},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.option);
        const std::pair<const char*, milliseconds> values[] = {
            {"1500", milliseconds(1500)}, {"0", b.fallback}, {"-5", b.fallback}, {"soon", b.fallback}};
        for (const auto& [value, expected] : values) {
            b.set({});
            AppConfig::load({QStringLiteral("console"), QString::fromLatin1(b.option), QString::fromLatin1(value)});
            EXPECT_EQ(b.get(), expected) << value;
        }
        AppConfig::load({QStringLiteral("console"), QString::fromLatin1(b.option) + QStringLiteral("=900")});
        EXPECT_EQ(b.get(), milliseconds(900));
        // The command line over the environment.
        qputenv(b.variable, "700");
        AppConfig::load({QStringLiteral("console")});
        EXPECT_EQ(b.get(), milliseconds(700));
        AppConfig::load({QStringLiteral("console"), QString::fromLatin1(b.option), QStringLiteral("800")});
        EXPECT_EQ(b.get(), milliseconds(800));
        qunsetenv(b.variable);
        b.set({});
        EXPECT_EQ(b.get(), b.fallback);
    }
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
