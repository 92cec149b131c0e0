#pragma once
// The console's calls into the network and keyring libraries (QtNetwork, QtWebSockets, QtKeychain)
// live in a module of their own (libcc_network.so, built from network_module_impl.cpp), loaded the
// first time a request, a socket, a keyring access or a picture download is made: the console starts
// and paints its first screen without mapping those libraries. This is the whole interface between
// the two; HttpClient, SocketIoWebSocketClient, KeychainSecretStore and ImageLoader are built on it.
#include "platform/http_client.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QObject;

// What a websocket tells its owner. Nothing is called once the link is released.
struct WebSocketCalls {
    std::function<void(const QString&)> text;
    std::function<void()> binary;  // a binary frame arrived (its bytes are not used)
    std::function<void()> lost;    // disconnected or failed
};

// One websocket, a Qt child of the parent given at creation.
class WebSocketLink {
public:
    virtual ~WebSocketLink() = default;
    virtual void open(const QUrl& url) = 0;
    virtual void sendText(const QString& frame) = 0;
    // Ends the link and frees it later. Graceful on a connected link: the closing handshake (and a
    // frame just written) goes out first, a second at most; otherwise aborted.
    virtual void release(bool graceful) = 0;
};

enum class SecretOp { Read, Write, Remove };
// Locked: the entry is there, but the keyring holding it stayed locked (its unlock prompt was
// cancelled or refused), so nothing could be read.
enum class SecretOutcome { Done, NotFound, Locked, NoBackend, Denied, Failed };

class NetworkModule {
public:
    virtual ~NetworkModule() = default;

    // The request with `upload` (when set) as its body in place of request.body, under the policy
    // (redirects are never followed); `done` gets the response, or one with received false when
    // none came.
    virtual void send(const HttpRequest& request, std::unique_ptr<QIODevice> upload, const TransferPolicy& policy,
                      std::function<void(HttpResponse)> done) = 0;
    // A GET with nothing of the console's attached (no cookies, credentials or cache), aborted past
    // maxBytes, after transferTimeout of silence or once it took the deadline in all. Redirects go to http or https only, never from https to http, and with
    // sameOriginRedirects only to the same scheme, host and port. `done` gets the body of a 2xx
    // reply, or nothing (ok false).
    virtual void fetchImage(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds transferTimeout,
                            std::chrono::milliseconds deadline, bool sameOriginRedirects, std::function<void(bool ok, const QByteArray& bytes)> done) = 0;
    // A websocket whose incoming frames and messages may hold at most maxMessageBytes; a larger one
    // ends the link (lost) before it is read whole.
    virtual WebSocketLink* createWebSocket(QObject* parent, qint64 maxMessageBytes, WebSocketCalls calls) = 0;
    // `value` is the text to write (Write) and the text read (Read, outcome Done).
    virtual void secret(SecretOp op, const QString& service, const QString& key, const QString& value,
                        std::function<void(SecretOutcome, const QString& value)> done) = 0;

    // The module, loaded on the first call (next to the executable, else where the build put it);
    // null when it cannot be loaded.
    static NetworkModule* instance();
};

// The module's one entry point, found by this name.
using CreateNetworkModule = NetworkModule* (*)();
inline constexpr char kCreateNetworkModuleSymbol[] = "cc_network_module";
