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
#include <memory>
#include <optional>

class QIODevice;

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A multipart/form-data body, parts in the order they are added. A file part is only described
// here: its bytes are read from the file while the request is sent, so a large upload never sits in
// memory.
class MultipartBody {
public:
    MultipartBody();
    void addField(const QString& name, const QString& value);
    // False, with the body unchanged, when the path is not a readable file.
    bool addFile(const QString& name, const QString& fileName, const QByteArray& mimeType, const QString& path);
    QByteArray contentType() const;

    // The whole body as one readable, seekable device (for the network layer), reading each file
    // when its bytes are due. Nothing when a file can no longer be opened or changed its size.
    std::unique_ptr<QIODevice> open() const;

    // A text made safe for a quoted header parameter: quote, CR and LF are percent-escaped.
    static QByteArray quoteParameter(const QString& value);

private:
    struct Segment {
        QByteArray bytes;  // framing and field values
        QString path;      // a file's contents, when not empty
        qint64 fileSize = 0;
    };
    void addBytes(const QByteArray& bytes);

    QByteArray m_boundary;
    QList<Segment> m_segments;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;  // sent when non-empty, or always for POST and PUT
    std::optional<MultipartBody> multipart;  // sent in place of body, streamed
};

struct HttpResponse {
    bool received = false;  // a status line came back
    // Without a status line: why the request never went out, in the program's own words ("" when
    // it went out and no answer came).
    QString unsent;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
};

// What the transport allows one request, decided by HttpClient for every request and applied by the
// network module. Redirects are never followed (a 3xx is the reply): a Location on another host
// would receive the token in the query and a POST's body.
struct TransferPolicy {
    std::chrono::milliseconds silence{0};  // the transfer may move no byte for this long
    // The whole exchange, from sending to the reply's last byte: a reply that trickles a byte now
    // and then never stays silent, and would otherwise hold its connection and its screen for ever.
    std::chrono::milliseconds deadline{0};
    qint64 maxReplyBytes = 0;              // a longer reply is aborted and counts as no response
    // The network layer may send the request again by itself when its connection closes before
    // the reply; otherwise that drop is the request's failure.
    bool mayResend = false;
};

class HttpClient {
public:
    // The one access manager, kept for the life of the process. Defined in the network module
    // (network_module.h), not in the console: only the module and tests that link it may call it.
    static QNetworkAccessManager& manager();
    // The pictures' access manager, beside it: a manager opens at most six connections to a host,
    // and pictures on the backend's own host (its avatar routes) that are slow to come would
    // otherwise take every one of them from the API's requests. Defined in the module as well.
    static QNetworkAccessManager& pictureManager();
    // A request whose transfer moves no byte for this long is aborted and counts as no response,
    // so a backend that accepts and then hangs cannot keep a screen waiting for ever.
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{60000};
    static std::chrono::milliseconds transferTimeout();
    // For tests; a zero or negative value restores the default.
    static void setTransferTimeout(std::chrono::milliseconds timeout);

    // How long a whole request may take before it is aborted and counts as no response. An API
    // reply is far below its size bound and comes in seconds; two minutes leave room for a slow
    // link and for a reply that paused near the silence bound once. An upload (a multipart body,
    // files read as it is sent) gets ten minutes: a large video over a slow uplink. A picture is
    // at most 8 MiB, and a control waits for it with its placeholder shown: half a minute.
    static constexpr std::chrono::milliseconds kDefaultRequestDeadline{120000};
    static constexpr std::chrono::milliseconds kDefaultUploadDeadline{600000};
    static constexpr std::chrono::milliseconds kDefaultPictureDeadline{30000};
    static std::chrono::milliseconds requestDeadline();
    static std::chrono::milliseconds uploadDeadline();
    static std::chrono::milliseconds pictureDeadline();
    // For tests and the configuration; a zero or negative value restores the default.
    static void setRequestDeadline(std::chrono::milliseconds deadline);
    static void setUploadDeadline(std::chrono::milliseconds deadline);
    static void setPictureDeadline(std::chrono::milliseconds deadline);

    // No reply of the backend comes near this (its lists come in pages of at most 100 rows, a
    // thread in 50 messages); a reply streamed without end stops here instead of filling memory.
    static constexpr qint64 kDefaultMaxReplyBytes = 32LL * 1024 * 1024;
    static qint64 maxReplyBytes();
    // For tests; a zero or negative value restores the default.
    static void setMaxReplyBytes(qint64 bytes);

    // Only idempotent methods may be sent twice for one call (RFC 9110, 9.2.2): GET, HEAD, PUT and
    // DELETE. Every PUT of the backend writes a whole value and every DELETE removes one thing, so
    // a second copy changes nothing more; a POST sends or creates, and a second copy would send a
    // message twice or store an item twice.
    static bool mayResend(const QByteArray& method);
    static TransferPolicy policyFor(const HttpRequest& request);

    static QFuture<HttpResponse> send(const HttpRequest& request);
};
