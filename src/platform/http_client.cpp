#include "platform/http_client.h"

#include "platform/future_utils.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

MultipartBody::MultipartBody()
{
    m_boundary = "----MorvikBoundary" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

QByteArray MultipartBody::quoteParameter(const QString& value)
{
    QByteArray out;
    for (char c : value.toUtf8()) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

void MultipartBody::addField(const QString& name, const QString& value)
{
    m_data += "--" + m_boundary + "\r\n";
    m_data += "Content-Disposition: form-data; name=\"" + quoteParameter(name) + "\"\r\n\r\n";
    m_data += value.toUtf8();
    m_data += "\r\n";
}

void MultipartBody::addFile(const QString& name, const QString& fileName, const QByteArray& mimeType,
                            const QByteArray& data)
{
    QByteArray type = mimeType;
    type.replace('\r', "").replace('\n', "");
    m_data += "--" + m_boundary + "\r\n";
    m_data += "Content-Disposition: form-data; name=\"" + quoteParameter(name) + "\"; filename=\"" +
              quoteParameter(fileName) + "\"\r\n";
    m_data += "Content-Type: " + type + "\r\n\r\n";
    m_data += data;
    m_data += "\r\n";
}

QByteArray MultipartBody::contentType() const { return "multipart/form-data; boundary=" + m_boundary; }

QByteArray MultipartBody::toBytes() const { return m_data + "--" + m_boundary + "--\r\n"; }

namespace {
std::chrono::milliseconds g_transferTimeout = HttpClient::kDefaultTransferTimeout;
}

std::chrono::milliseconds HttpClient::transferTimeout() { return g_transferTimeout; }

void HttpClient::setTransferTimeout(std::chrono::milliseconds timeout)
{
    g_transferTimeout = timeout.count() > 0 ? timeout : kDefaultTransferTimeout;
    manager().setTransferTimeout(int(g_transferTimeout.count()));
}

QNetworkAccessManager& HttpClient::manager()
{
    // Deliberately never destroyed: replies may still be in flight while the process exits.
    static auto* nam = [] {
        auto* m = new QNetworkAccessManager();
        m->setAutoDeleteReplies(false);
        // Every request of the console (the image loader's too) gets the transfer timeout.
        m->setTransferTimeout(int(g_transferTimeout.count()));
        return m;
    }();
    return *nam;
}

QFuture<HttpResponse> HttpClient::send(const HttpRequest& request)
{
    cc::Deferred<HttpResponse> d;
    QNetworkRequest req(request.url);
    for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
    // No cookies: credentials travel only where the endpoints say.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply* reply = nullptr;
    const bool hasBody = !request.body.isEmpty() || request.method == "POST" || request.method == "PUT";
    if (hasBody) {
        reply = manager().sendCustomRequest(req, request.method, request.body);
    } else {
        reply = manager().sendCustomRequest(req, request.method);
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, d] {
        HttpResponse r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status line with a network-level failure afterwards (a broken transfer) is no response.
        const int err = reply->error();
        const bool transportFailed = (err >= 1 && err <= 199) || err == QNetworkReply::ProtocolFailure;
        if (status.isValid() && !transportFailed) {
            r.received = true;
            r.status = status.toInt();
            for (const auto& pair : reply->rawHeaderPairs()) r.headers.append(pair);
            r.body = reply->readAll();
        }
        reply->deleteLater();
        d.resolve(r);
    });
    return d.future();
}
