#pragma once
// An in-process HTTP server that records every request (method, raw path, raw query, headers, body)
// and answers as the test says.
#include "platform/http_client.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QUrl>
#include <functional>

struct RecordedRequest {
    QByteArray method;
    QByteArray path;      // as sent, percent-encoding kept
    QByteArray rawQuery;  // as sent, without "?"
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    // The value of one query item, decoded; "" when absent.
    QString queryValue(const QString& name) const;
    QStringList queryNames() const;
};

struct CannedResponse {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    HttpHeaders headers;
    int delayMs = 0;  // above 0: the answer goes out this long after the request came in

    static CannedResponse json(int status, const QByteArray& body) { return {status, body, "application/json", {}}; }
};

class RecordingHttpServer : public QAbstractHttpServer {
public:
    using Handler = std::function<CannedResponse(const RecordedRequest&)>;

    RecordingHttpServer();
    // Answers every request with this response from now on.
    void respond(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QUrl baseUrl() const;
    // Points the console's API base at this server.
    void useAsApiBase() const;

    QList<RecordedRequest> requests;
    // Waits (spinning the event loop) until at least n requests arrived.
    bool waitForRequests(int n, int timeoutMs = 5000) const;

    // A loopback port on which nothing listens.
    static quint16 closedPort();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void answer(QHttpServerResponder& responder, const CannedResponse& c);

    Handler m_handler;
    quint16 m_port = 0;
};
