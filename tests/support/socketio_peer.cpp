/*
 * Runs a socket.io server as a node child process and talks to it in lines of text: commands go to
 * its standard input, and read() cuts its standard output into m_lines. The waits, counts and
 * event lists all look at that one list, which covers the current run only because start() empties
 * it. Values travel as JSON on a single line, written by json() and taken apart by parseJson().
 * The outages near the end pair each way of losing the server with the call that brings it back.
 */
#include "support/socketio_peer.h"

#include "platform/socketio_client.h"
#include "support/await.h"
#include "support/recording_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

SocketIoPeer::SocketIoPeer(quint16 port, int pingIntervalMs, int pingTimeoutMs)
    : m_port(port ? port : RecordingHttpServer::closedPort()), m_pingInterval(pingIntervalMs), m_pingTimeout(pingTimeoutMs)
{
    // Node's own errors go straight to the test's output, so they never mix with the report lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { read(); });
}

SocketIoPeer::~SocketIoPeer() { kill(); }

QUrl SocketIoPeer::origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

bool SocketIoPeer::start()
{
    // The old process must be gone before the lists are cleared: its last output, or a leftover
    // "ready", would otherwise pass for the new run's.
    kill();
    m_lines.clear();
    m_buffer.clear();
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        error = QStringLiteral("node is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    const QString root = QStringLiteral(CC_SOURCE_DIR);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), root + QStringLiteral("/node_modules"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(root);
    m_process.start(node, {root + QStringLiteral("/tests/support/socketio_peer.js"), QString::number(m_port),
                           QString::number(m_pingInterval), QString::number(m_pingTimeout)});
    // An early exit of node ends the wait too, rather than using up the 10 seconds, so the next
    // line has to ask which of the two happened.
    const bool ready = testutil::waitFor(
        [this] { return m_lines.contains(QStringLiteral("ready")) || m_process.state() == QProcess::NotRunning; }, 10000);
    if (ready && m_lines.contains(QStringLiteral("ready"))) return true;
    error = QStringLiteral("the socket.io peer did not start (is node_modules installed? run scripts/install-deps.sh)");
    kill();
    return false;
}

void SocketIoPeer::kill()
{
    if (m_process.state() == QProcess::NotRunning) return;
    thaw();
    m_process.kill();
    m_process.waitForFinished(3000);
}

void SocketIoPeer::freeze()
{
    // Without a running process processId() is 0, and a signal to pid 0 goes to the caller's whole
    // process group, the test included.
    if (m_process.state() == QProcess::Running) ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void SocketIoPeer::thaw()
{
    if (m_process.state() == QProcess::Running) ::kill(pid_t(m_process.processId()), SIGCONT);
}

void SocketIoPeer::command(const QString& line) { m_process.write((line + u'\n').toUtf8()); }

void SocketIoPeer::emitToAll(const QString& event, const QJsonValue& value)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the JSON stays as it
    // is.
    command(QStringLiteral("emit %1 %2").arg(event, json(value)));
}

void SocketIoPeer::emitToRoom(const QString& room, const QString& event, const QJsonValue& value)
{
    command(QStringLiteral("emitTo %1 %2 %3").arg(room, event, json(value)));
}

bool SocketIoPeer::waitFor(const QString& line, int times, int timeoutMs)
{
    // Counts from the last start(), so lines reported before this call count as well.
    return testutil::waitFor([&] { return count(line) >= times; }, timeoutMs);
}

QList<QJsonValue> SocketIoPeer::events(const QString& name) const
{
    // The closing space keeps "message" from matching a longer name such as "messageRead".
    const QString prefix = QStringLiteral("event ") + name + u' ';
    QList<QJsonValue> out;
    for (const QString& l : m_lines) {
        if (l.startsWith(prefix)) out.append(parseJson(l.mid(prefix.size())));
    }
    return out;
}

QString SocketIoPeer::json(const QJsonValue& value)
{
    // Written inside an array so that texts, numbers and null serialise too; the brackets go.
    const QByteArray a = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For null the array is "[null]", 6 bytes, and the 4 from index 1 are "null".
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

QJsonValue SocketIoPeer::parseJson(const QString& text)
{
    // Empty or malformed text gives Undefined, which stays distinct from a reported null.
    const QJsonDocument doc = QJsonDocument::fromJson((u'[' + text + u']').toUtf8());
    return doc.isArray() && !doc.array().isEmpty() ? doc.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

void SocketIoPeer::read()
{
    m_buffer += m_process.readAllStandardOutput();
    // A chunk may end in the middle of a line or a character: "ready\nev" yields "ready" and keeps
    // "ev" for the next read.
    qsizetype nl;
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_buffer.left(nl)));
        m_buffer.remove(0, nl + 1);
    }
}

QList<SocketIoOutage> outagesOf(SocketIoPeer& peer)
{
    // The functions hold the peer by reference, so it must outlive the list.
    return {
        {"the server stops", [&peer] { peer.kill(); }, [&peer] { return peer.start(); }},
        {"the server hangs", [&peer] { peer.freeze(); }, [&peer] {
             peer.thaw();
             return true;
         }},
    };
}

SocketIoOptions fastSocketIoOptions()
{
    SocketIoOptions o;
    o.reconnectDelayMs = 20;
    o.reconnectDelayMaxMs = 100;
    o.connectTimeoutMs = 2000;
    o.settleMs = 100;
    o.random = [] { return 0.5; };
    return o;
}
