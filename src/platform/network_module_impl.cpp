// The network and keyring side of the console, built as the module libcc_network.so (not part of
// the console's executable): see network_module.h.
#include "platform/network_module.h"

#include "platform/keyring_probe.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <qt6keychain/keychain.h>

namespace {
QNetworkAccessManager* newManager()
{
    auto* m = new QNetworkAccessManager();
    m->setAutoDeleteReplies(false);
    return m;
}
} // namespace

// Both deliberately never destroyed: replies may still be in flight while the process exits.
QNetworkAccessManager& HttpClient::manager()
{
    static QNetworkAccessManager* nam = newManager();
    return *nam;
}

QNetworkAccessManager& HttpClient::pictureManager()
{
    static QNetworkAccessManager* nam = newManager();
    return *nam;
}

namespace {
void withoutCookies(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
}

// Aborts the reply as soon as it announces or holds more than maxBytes; the flag tells the reply's
// end that this was why.
std::shared_ptr<bool> capReply(QNetworkReply* reply, qint64 maxBytes)
{
    // The network thread stops reading from the connection once this much waits unread, so a
    // reply that streams faster than the event loop takes it cannot pile up in between. It hands
    // on whole blocks (tens of KiB) only, so the bound stands well past the cap: a buffer that
    // filled up below it would stall the reply instead of ending it.
    reply->setReadBufferSize(maxBytes + 1024 * 1024);
    auto tooLarge = std::make_shared<bool>(false);
    auto check = [reply, tooLarge, maxBytes] {
        if (*tooLarge) return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((declared.isValid() && declared.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
    return tooLarge;
}

// Aborts the reply once it has taken longer than the deadline in all, however it trickles: the
// abort ends it as a transfer that failed, which its owner tells as no response.
void boundInTime(QNetworkReply* reply, std::chrono::milliseconds deadline)
{
    if (deadline.count() <= 0) return;
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning()) reply->abort();
    });
    timer->start(deadline);
}

// A request body that the network layer reads once and cannot rewind. Qt sends a request again by
// itself when its connection closes before the reply, after rewinding the body; refused the rewind,
// it ends the request with an error instead, so the backend never gets a second copy.
class OnceBody final : public QIODevice {
public:
    explicit OnceBody(std::unique_ptr<QIODevice> inner) : m_inner(std::move(inner)) { open(ReadOnly | Unbuffered); }

    // Random access, so that Qt streams it instead of copying it whole first.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_inner->size(); }
    bool seek(qint64 pos) override { return pos == this->pos() && QIODevice::seek(pos); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_inner->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_inner;
};

std::unique_ptr<QIODevice> bytesDevice(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

class Link final : public QWebSocket, public WebSocketLink {
public:
    Link(QObject* parent, qint64 maxMessageBytes, WebSocketCalls calls)
        : QWebSocket(QString(), QWebSocketProtocol::VersionLatest, parent), m_calls(std::move(calls))
    {
        setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
        setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
        connect(this, &QWebSocket::textMessageReceived, this, [this](const QString& frame) {
            if (!m_released && m_calls.text) m_calls.text(frame);
        });
        connect(this, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) {
            if (!m_released && m_calls.binary) m_calls.binary();
        });
        connect(this, &QWebSocket::disconnected, this, [this] { lost(); });
        connect(this, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) { lost(); });
    }

    void open(const QUrl& url) override { QWebSocket::open(url); }
    void sendText(const QString& frame) override { sendTextMessage(frame); }
    void release(bool graceful) override
    {
        // A flag, not a cleared call: release may run inside one of the calls.
        m_released = true;
        if (graceful && state() == QAbstractSocket::ConnectedState) {
            connect(this, &QWebSocket::disconnected, this, &QObject::deleteLater);
            QTimer::singleShot(1000, this, &QObject::deleteLater);
            close();
        } else {
            abort();
            deleteLater();
        }
    }

private:
    void lost()
    {
        if (!m_released && m_calls.lost) m_calls.lost();
    }

    WebSocketCalls m_calls;
    bool m_released = false;
};

SecretOutcome outcomeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return SecretOutcome::Done;
    case QKeychain::EntryNotFound: return SecretOutcome::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return SecretOutcome::NoBackend;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return SecretOutcome::Denied;
    default: return SecretOutcome::Failed;
    }
}

class Module final : public NetworkModule {
public:
    void send(const HttpRequest& request, std::unique_ptr<QIODevice> upload, const TransferPolicy& policy,
              std::function<void(HttpResponse)> done) override
    {
        QNetworkRequest req(request.url);
        for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
        // No cookies: credentials travel only where the endpoints say.
        withoutCookies(req);
        // A redirect is the reply: followed, it would take the token in the query (and a POST's
        // body) to whatever host the Location names.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setTransferTimeout(int(policy.silence.count()));

        const bool hasBody = !request.body.isEmpty() || request.method == "POST" || request.method == "PUT";
        std::unique_ptr<QIODevice> body = std::move(upload);
        // Without a body device Qt resends at will, so a request that may not be resent always has one.
        if (!policy.mayResend) body = std::make_unique<OnceBody>(body ? std::move(body) : bytesDevice(request.body));
        QNetworkReply* reply = nullptr;
        if (body) {
            reply = HttpClient::manager().sendCustomRequest(req, request.method, body.get());
            body.release()->setParent(reply);
        } else if (hasBody) {
            reply = HttpClient::manager().sendCustomRequest(req, request.method, request.body);
        } else {
            reply = HttpClient::manager().sendCustomRequest(req, request.method);
        }
        const auto tooLarge = capReply(reply, policy.maxReplyBytes);
        boundInTime(reply, policy.deadline);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)] {
            HttpResponse r;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A status line with a network-level failure afterwards (a broken transfer) is no response.
            const int err = reply->error();
            const bool transportFailed = (err >= 1 && err <= 199) || err == QNetworkReply::ProtocolFailure;
            if (status.isValid() && !transportFailed && !*tooLarge) {
                r.received = true;
                r.status = status.toInt();
                for (const auto& pair : reply->rawHeaderPairs()) r.headers.append(pair);
                r.body = reply->readAll();
            }
            reply->deleteLater();
            done(r);
        });
    }

    void fetchImage(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds transferTimeout,
                    std::chrono::milliseconds deadline, bool sameOriginRedirects,
                    std::function<void(bool, const QByteArray&)> done) override
    {
        QNetworkRequest request{url};
        // Nothing of the console's goes along, and nothing comes back to disk.
        withoutCookies(request);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, sameOriginRedirects
                                                                               ? QNetworkRequest::SameOriginRedirectPolicy
                                                                               : QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        request.setRawHeader("Accept", "image/*");
        request.setTransferTimeout(int(transferTimeout.count()));

        // On the pictures' own connections: slow pictures on the backend's host never hold the ones
        // its API requests need.
        QNetworkReply* reply = HttpClient::pictureManager().get(request);
        const auto tooLarge = capReply(reply, maxBytes);
        boundInTime(reply, deadline);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (!*tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
                done(true, reply->readAll());
            else
                done(false, {});
        });
    }

    WebSocketLink* createWebSocket(QObject* parent, qint64 maxMessageBytes, WebSocketCalls calls) override
    {
        return new Link(parent, maxMessageBytes, std::move(calls));
    }

    void secret(SecretOp op, const QString& service, const QString& key, const QString& value,
                std::function<void(SecretOutcome, const QString&)> done) override
    {
        QKeychain::Job* job = nullptr;
        switch (op) {
        case SecretOp::Read: job = new QKeychain::ReadPasswordJob(service); break;
        case SecretOp::Write: {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setTextData(value);
            job = write;
            break;
        }
        case SecretOp::Remove: job = new QKeychain::DeletePasswordJob(service); break;
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [op, service, key, done = std::move(done)](QKeychain::Job* j) {
            const SecretOutcome outcome = outcomeOf(j->error());
            QString text;
            if (op == SecretOp::Read && outcome == SecretOutcome::Done)
                text = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
            // A cancelled unlock comes back as "not found": a stored login would read as none.
            if (op == SecretOp::Read && outcome == SecretOutcome::NotFound) {
                probeLockedSecret(service, key, [done](bool locked) {
                    done(locked ? SecretOutcome::Locked : SecretOutcome::NotFound, {});
                });
                return;
            }
            done(outcome, text);
        });
        job->start();
    }
};
} // namespace

extern "C" Q_DECL_EXPORT NetworkModule* cc_network_module()
{
    static Module module;
    return &module;
}
