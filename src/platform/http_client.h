#pragma once
// The one HTTP client of the console. Requests and replies are plain values; the reply says whether
// any response arrived, so callers can tell "refused" from "no response".
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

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
    // Created on first use and kept for the life of the process.
    static QNetworkAccessManager& manager();
    static QFuture<HttpResponse> send(const HttpRequest& request);
};
