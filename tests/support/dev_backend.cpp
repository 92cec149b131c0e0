/*
 * Runs the Node server as a child process and talks to it over HTTP. start() must succeed first:
 * it reads the two ports and the login from the server's output, and the URLs built later depend
 * on those ports. The control calls share controlRequest(), which blocks the caller while the
 * event loop keeps turning.
 */
#include "support/dev_backend.h"

#include "platform/app_config.h"
#include "platform/http_client.h"
#include "support/await.h"

#include <QJsonDocument>
#include <QRegularExpression>

DevBackend::DevBackend(QStringList extraArgs) : m_extraArgs(std::move(extraArgs)) {}

DevBackend::~DevBackend()
{
    // Covers a server that was never started or has already exited; otherwise it gets up to 3
    // seconds to end by itself before it is killed.
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool DevBackend::start(int timeoutMs)
{
    const QString script = QStringLiteral(CC_SOURCE_DIR "/devbackend/server.js");
    // Port 0: the server picks free ports and names them in its ready line, so no port can be taken
    // between choosing and binding it.
    m_process.setProgram(QStringLiteral("node"));
    m_process.setArguments(QStringList{script, QStringLiteral("--port"), QStringLiteral("0"),
                                       QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--quiet")} +
                           m_extraArgs);
    // With stderr merged in, Node's own complaint ends up in m_output and so in error().
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("node did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression ready(QStringLiteral(R"(devbackend ready api=(\d+) control=(\d+))"));
    static const QRegularExpression login(QStringLiteral(R"(instance id (\S+)\s+token (\S+))"));
    const bool up = testutil::waitFor(
        [&] {
            m_output += m_process.readAll();
            // Matches the whole output so far, since a read may end in the middle of the line. An
            // exited process also ends the wait, so a crash at startup doesn't use up the timeout.
            return ready.match(QString::fromUtf8(m_output)).hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    const QString text = QString::fromUtf8(m_output);
    const auto r = ready.match(text);
    const auto l = login.match(text);
    // `up` is also true when the process exited, so both matches are still needed. The login must
    // be printed before the ready line or arrive with it, as nothing waits for it.
    if (!up || !r.hasMatch() || !l.hasMatch()) {
        m_error = QStringLiteral("the backend did not become ready: ") + text;
        return false;
    }
    m_apiPort = r.captured(1).toInt();
    m_controlPort = r.captured(2).toInt();
    m_instanceId = l.captured(1);
    m_token = l.captured(2);
    return true;
}

QUrl DevBackend::apiBase() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_apiPort)); }

void DevBackend::useAsApiBase() const { AppConfig::setApiBaseUrl(apiBase()); }

// The HTTP status is not looked at: an error reply with a JSON object comes back like any other,
// and a body that is no JSON object gives an empty one. Only POST sends `body`.
QJsonObject DevBackend::controlRequest(const QByteArray& method, const QString& path, const QJsonObject& body) const
{
    HttpRequest req;
    req.method = method;
    req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_controlPort).arg(path));
    if (method == "POST") {
        req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    const HttpResponse r = testutil::await(HttpClient::send(req), 10000);
    return QJsonDocument::fromJson(r.body).object();
}

QJsonObject DevBackend::control(const QString& action, const QJsonObject& body) const
{
    return controlRequest("POST", action, body);
}

QJsonObject DevBackend::read(const QString& what) const { return controlRequest("GET", what, {}); }

QJsonArray DevBackend::requests(int since) const
{
    return controlRequest("GET", QStringLiteral("requests?since=%1").arg(since), {}).value(u"requests").toArray();
}

void DevBackend::clearRequests() const { controlRequest("DELETE", QStringLiteral("requests"), {}); }

void DevBackend::clearFaults() const { controlRequest("DELETE", QStringLiteral("faults"), {}); }
