#pragma once
// Network pictures (avatars, product photos) for the controls. Only http and https addresses are
// fetched; anything else is refused without a request. Pictures are kept in memory only (avatar
// addresses carry the token: never on disk, never in a log), one request per address however many
// controls wait, no cookies or credentials attached, bounded in bytes and in decoded pixels, and
// decoded only as PNG, JPEG, WebP or GIF (outside_picture.h), in the decoder's process
// (thumbnail_decoder.h), so a picture's answer always comes on a later turn of the event loop. A
// picture is decoded at most as large as the control shows it (the edge it covers), and kept so:
// what it costs in memory follows what it shows.
#include "platform/future_utils.h"

#include <QCache>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class ImageLoader : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 8 * 1024 * 1024;  // of the encoded picture
        int maxDimension = 4096;            // of either side of the picture; a larger one is refused
        qint64 cacheBytes = 64 * 1024 * 1024;  // decoded pictures kept in memory
        int failureMemoryMs = 60 * 1000;  // a failed address is not asked again for this long
    };

    static ImageLoader& instance();

    // Whether an address may be fetched at all (http or https with a host).
    static bool isAllowed(const QString& address);
    // Whether an address holds anything of the login (it is the backend's, or names a credential
    // in its query): its picture follows redirects only on the same scheme, host and port, so the
    // login never goes to another host. Any picture's redirects stay on http and https, and never
    // go from https to http.
    static bool carriesLogin(const QUrl& url);
    // The picture, when it is already in memory at that edge.
    std::optional<QImage> cached(const QString& address, int edge = 0) const;
    // The picture for an address, decoded to cover a square of `edge` device pixels (0: whole); a
    // null image when the address is refused, the fetch fails or the bytes are not a picture within
    // the limits. Requests for an address and edge already under way share it.
    QFuture<QImage> load(const QString& address, int edge = 0);

    void setLimits(const Limits& limits);
    const Limits& limits() const { return m_limits; }
    // Forgets every picture and failure (tests; memory pressure).
    void clear();

private:
    ImageLoader();
    // Where a picture of an address at an edge is kept and waited for.
    static QString keyOf(const QString& address, int edge);
    int edgeOf(int edge) const;
    void finished(const QString& address, int edge, bool ok, const QByteArray& bytes);
    // The address's outcome for the waiters of that edge; kept (in memory, or as a failure) only when
    // no clear() came while it was decoded.
    void settle(const QString& address, int edge, const QImage& image, quint64 generation);

    Limits m_limits;
    QCache<QString, QImage> m_cache;
    // The waiters of each address and edge under way (a QFuture holds one continuation, so each its
    // own).
    QHash<QString, QList<cc::Deferred<QImage>>> m_pending;
    QHash<QString, QElapsedTimer> m_failed;
    quint64 m_generation = 0;
};
