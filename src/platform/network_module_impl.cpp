// The network and keyring side of the console, built as the module libcc_network.so (not part of
// the console's executable): see network_module.h.
#include "platform/network_module.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <qt6keychain/keychain.h>

QNetworkAccessManager& HttpClient::manager()
{
    // Deliberately never destroyed: replies may still be in flight while the process exits.
    static auto* nam = [] {
        auto* m = new QNetworkAccessManager();
        m->setAutoDeleteReplies(false);
        return m;
    }();
    return *nam;
}

namespace {
void withoutCookies(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
}

class Link final : public QWebSocket, public WebSocketLink {
public:
    Link(QObject* parent, WebSocketCalls calls)
        : QWebSocket(QString(), QWebSocketProtocol::VersionLatest, parent), m_calls(std::move(calls))
    {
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
    void send(const HttpRequest& request, std::unique_ptr<QIODevice> upload, std::chrono::milliseconds transferTimeout,
              std::function<void(HttpResponse)> done) override
    {
        QNetworkRequest req(request.url);
        for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
        // No cookies: credentials travel only where the endpoints say.
        withoutCookies(req);
        req.setTransferTimeout(int(transferTimeout.count()));

        QNetworkReply* reply = nullptr;
        const bool hasBody = !request.body.isEmpty() || request.method == "POST" || request.method == "PUT";
        if (upload) {
            reply = HttpClient::manager().sendCustomRequest(req, request.method, upload.get());
            upload.release()->setParent(reply);
        } else if (hasBody) {
            reply = HttpClient::manager().sendCustomRequest(req, request.method, request.body);
        } else {
            reply = HttpClient::manager().sendCustomRequest(req, request.method);
        }
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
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
            done(r);
        });
    }

    void fetchImage(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds transferTimeout,
                    std::function<void(bool, const QByteArray&)> done) override
    {
        QNetworkRequest request{url};
        // Nothing of the console's goes along, and nothing comes back to disk.
        withoutCookies(request);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        request.setRawHeader("Accept", "image/*");
        request.setTransferTimeout(int(transferTimeout.count()));

        QNetworkReply* reply = HttpClient::manager().get(request);
        auto tooLarge = std::make_shared<bool>(false);
        auto checkSize = [reply, tooLarge, maxBytes] {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if ((declared.isValid() && declared.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes) {
                *tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (!*tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
                done(true, reply->readAll());
            else
                done(false, {});
        });
    }

    WebSocketLink* createWebSocket(QObject* parent, WebSocketCalls calls) override
    {
        return new Link(parent, std::move(calls));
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
        QObject::connect(job, &QKeychain::Job::finished, [op, done = std::move(done)](QKeychain::Job* j) {
            const SecretOutcome outcome = outcomeOf(j->error());
            QString text;
            if (op == SecretOp::Read && outcome == SecretOutcome::Done)
                text = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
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
