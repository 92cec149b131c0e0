#pragma once
// The real socket.io server from the npm registry (tests/support/socketio_peer.js) in a node
// process on a loopback port, driven by command lines and read by its report lines.
#include <QJsonValue>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <functional>

struct SocketIoOptions;

class SocketIoPeer {
public:
    // port 0 picks a free one; it is kept across restarts.
    explicit SocketIoPeer(quint16 port = 0, int pingIntervalMs = 25000, int pingTimeoutMs = 20000);
    ~SocketIoPeer();

    // Starts node and waits (bounded) for "ready"; false (with the reason in `error`) otherwise.
    // The report lines of the previous run are cleared.
    bool start();
    // Kills the server at once, as a crash would: its connections close.
    void kill();
    // Stops and resumes the server process (SIGSTOP, SIGCONT): its connections stay open but say
    // nothing, as a hung or unplugged backend's do.
    void freeze();
    void thaw();

    quint16 port() const { return m_port; }
    QUrl origin() const;
    QString error;

    void command(const QString& line);
    // "emit EVENT JSON" / "emitTo ROOM EVENT JSON" with the value written as JSON.
    void emitToAll(const QString& event, const QJsonValue& value);
    void emitToRoom(const QString& room, const QString& event, const QJsonValue& value);

    QStringList lines() const { return m_lines; }
    int count(const QString& line) const { return int(m_lines.count(line)); }
    // Waits (bounded) until the line has been reported `times` times.
    bool waitFor(const QString& line, int times = 1, int timeoutMs = 3000);
    // The values of the "event NAME JSON" reports of one event, in order.
    QList<QJsonValue> events(const QString& name) const;

    // The JSON text of any value, as the peer's reports and commands carry it.
    static QString json(const QJsonValue& value);
    static QJsonValue parseJson(const QString& text);

private:
    void read();
    quint16 m_port;
    int m_pingInterval;
    int m_pingTimeout;
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

// The two ways a server goes away: stopped (its connections close at once) and hung (they stay open
// but go silent), each with its way back (false when the server would not start again).
struct SocketIoOutage {
    const char* name;
    std::function<void()> stop;
    std::function<bool()> resume;
};
QList<SocketIoOutage> outagesOf(SocketIoPeer& peer);

// Client timings for test servers: short delays and a fixed middle jitter, so delays are predictable.
SocketIoOptions fastSocketIoOptions();
