#pragma once
// The one HTTP client of the console. Requests and replies are plain values; the reply says whether
// any response arrived, so callers can tell "refused" from "no response".
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;  // sent when non-empty, or always for POST and PUT
};

struct HttpResponse {
    bool received = false;  // a status line came back
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
};

// A multipart/form-data body, parts in the order they are added.
class MultipartBody {
public:
    MultipartBody();
    void addField(const QString& name, const QString& value);
    void addFile(const QString& name, const QString& fileName, const QByteArray& mimeType, const QByteArray& data);
    QByteArray contentType() const;
    QByteArray toBytes() const;

    // A text made safe for a quoted header parameter: quote, CR and LF are percent-escaped.
    static QByteArray quoteParameter(const QString& value);

private:
    QByteArray m_boundary;
    QByteArray m_data;
};

class HttpClient {
public:
    // Created on first use and kept for the life of the process; every request made through it has
    // the transfer timeout.
    static QNetworkAccessManager& manager();
    // A request whose transfer moves no byte for this long is aborted and counts as no response,
    // so a backend that accepts and then hangs cannot keep a screen waiting for ever.
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{60000};
    static std::chrono::milliseconds transferTimeout();
    // For tests; a zero or negative value restores the default.
    static void setTransferTimeout(std::chrono::milliseconds timeout);

    static QFuture<HttpResponse> send(const HttpRequest& request);
};
