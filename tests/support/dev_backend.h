#pragma once
// The local demo backend (devbackend/server.js) as a peer for end-to-end tests: started on free
// loopback ports, stopped with the object, and driven through its control port.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

class DevBackend {
public:
    // Extra command-line options for the server (e.g. "--linked").
    explicit DevBackend(QStringList extraArgs = {});
    ~DevBackend();
    DevBackend(const DevBackend&) = delete;
    DevBackend& operator=(const DevBackend&) = delete;

    // Starts the server and waits, bounded, for its ready line; false with error() on failure.
    bool start(int timeoutMs = 15000);
    QString error() const { return m_error; }

    int apiPort() const { return m_apiPort; }
    int controlPort() const { return m_controlPort; }
    // The demo instance the server prints at start.
    QString instanceId() const { return m_instanceId; }
    QString token() const { return m_token; }
    QUrl apiBase() const;

    // Points the console's API base (and so the socket origin) at this server.
    void useAsApiBase() const;

    // A control call ("inbound", "draft", "autosent", "disconnect", "ready", "qr", "faults" to add a
    // failure rule, "features", "ig-accounts"); the reply body, or an empty object when the call
    // failed.
    QJsonObject control(const QString& action, const QJsonObject& body = {}) const;
    // A control reading ("burst", "conversations", "features", …): the reply body, or an empty object.
    QJsonObject read(const QString& what) const;
    // The API requests received after the given sequence number, oldest first.
    QJsonArray requests(int since = 0) const;
    void clearRequests() const;
    // Clears every failure rule added with control("faults", …).
    void clearFaults() const;

private:
    QJsonObject controlRequest(const QByteArray& method, const QString& path, const QJsonObject& body) const;

    QStringList m_extraArgs;
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
    int m_apiPort = 0;
    int m_controlPort = 0;
    QString m_instanceId;
    QString m_token;
};
