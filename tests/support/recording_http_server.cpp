/*
 * Each request goes through handleRequest(), which records it, asks the current handler for a
 * response and has answer() write it, at once or after a delay. The constructor takes a loopback
 * port and installs a default handler, which respond() or setHandler() replaces for later
 * requests. It all runs on the event loop, so a test must spin it, as waitForRequests() does,
 * before anything is recorded.
 */
#include "support/recording_http_server.h"

#include "platform/app_config.h"
#include "support/await.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <QUrlQuery>

// Names match without regard to case and the first match wins. An absent header and an empty one
// both give an empty result.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Splits the raw text first and decodes afterwards, so an encoded separator stays in its value: in
// "q=a%26b&page=2", q gives "a&b". Only the first "=" divides an item, a plus sign is not turned
// into a space, and the first of several equal names wins.
QString RecordedRequest::queryValue(const QString& name) const
{
    for (const QByteArray& part : rawQuery.split('&')) {
        const int eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        if (QUrl::fromPercentEncoding(k) == name) return QUrl::fromPercentEncoding(eq < 0 ? QByteArray() : part.mid(eq + 1));
    }
    return {};
}

QStringList RecordedRequest::queryNames() const
{
    QStringList out;
    // Splitting an empty query gives one empty item, which would be reported as a parameter
    // without a name.
    if (rawQuery.isEmpty()) return out;
    for (const QByteArray& part : rawQuery.split('&')) {
        const int eq = part.indexOf('=');
        out << QUrl::fromPercentEncoding(eq < 0 ? part : part.left(eq));
    }
    return out;
}

RecordingHttpServer::RecordingHttpServer()
{
    m_port = listen(QHostAddress::LocalHost, 0);
    m_handler = [](const RecordedRequest&) { return CannedResponse{}; };
}

void RecordingHttpServer::respond(int status, const QByteArray& body, const QByteArray& contentType)
{
    m_handler = [=](const RecordedRequest&) { return CannedResponse{status, body, contentType, {}}; };
}

QUrl RecordingHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

void RecordingHttpServer::useAsApiBase() const { AppConfig::setApiBaseUrl(baseUrl()); }

bool RecordingHttpServer::waitForRequests(int n, int timeoutMs) const
{
    // n counts from the start of the recording, not from this call.
    return testutil::waitFor([&] { return requests.size() >= n; }, timeoutMs);
}

quint16 RecordingHttpServer::closedPort()
{
    QTcpServer probe;
    // The system picks a free port, and closing the probe leaves it without a listener.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

namespace {
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}
} // namespace

bool RecordingHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest r;
    r.method = methodName(request.method());
    // The encoded form is kept so that a test can tell %2F from a real slash.
    r.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();
    // Recorded before the handler runs, so a handler that looks at requests finds the current one
    // last.
    requests.append(r);

    const CannedResponse c = m_handler(r);
    // A delayed answer needs the responder after this function returns. It cannot be copied, so
    // the timer's lambda shares ownership of it.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (c.delayMs > 0) {
        // Answered later, so that a test can make a reply arrive after a newer request's.
        QTimer::singleShot(c.delayMs, this, [responder, c, socket = QPointer<QTcpSocket>(socket)] {
            // The client may have hung up during the delay; the pointer is then null and the
            // answer is dropped.
            if (socket) answer(*responder, c);
        });
        return true;
    }
    answer(*responder, c);
    return true;
}

void RecordingHttpServer::answer(QHttpServerResponder& responder, const CannedResponse& c)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(c.status));
    // HTTP allows no body with 204 and 304, so c.body is ignored and its type and length are left
    // out. The empty body is still written, because that ends the header block.
    const bool noBody = c.status == 204 || c.status == 304;
    if (!noBody) {
        responder.writeHeader("Content-Type", c.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(c.body.size()));
    }
    for (const auto& [k, v] : c.headers) responder.writeHeader(k, v);
    if (!noBody) responder.writeBody(c.body);
    else responder.writeBody(QByteArray());
}

// The base class requires this override, but handleRequest() accepts every request, so nothing is
// left to do.
void RecordingHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}
