#include "platform/image_loader.h"

#include "platform/app_config.h"
#include "platform/future_utils.h"
#include "platform/http_client.h"
#include "platform/network_module.h"
#include "platform/thumbnail_decoder.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
int defaultPort(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80; }
} // namespace

ImageLoader& ImageLoader::instance()
{
    static ImageLoader* loader = new ImageLoader();  // kept for the life of the process
    return *loader;
}

ImageLoader::ImageLoader() { m_cache.setMaxCost(m_limits.cacheBytes); }

bool ImageLoader::isAllowed(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString ImageLoader::keyOf(const QString& address, int edge) { return QString::number(edge) + u' ' + address; }

int ImageLoader::edgeOf(int edge) const { return edge > 0 && edge < m_limits.maxDimension ? edge : m_limits.maxDimension; }

std::optional<QImage> ImageLoader::cached(const QString& address, int edge) const
{
    if (const QImage* hit = m_cache.object(keyOf(address, edgeOf(edge)))) return *hit;
    return std::nullopt;
}

void ImageLoader::setLimits(const Limits& limits)
{
    m_limits = limits;
    m_cache.setMaxCost(limits.cacheBytes);
}

void ImageLoader::clear()
{
    m_cache.clear();
    m_failed.clear();
    // A decode under way still answers its waiters, but keeps nothing.
    ++m_generation;
}

QFuture<QImage> ImageLoader::load(const QString& address, int askedEdge)
{
    const int edge = edgeOf(askedEdge);
    if (auto hit = cached(address, edge)) return cc::readyFuture(*hit);
    if (!isAllowed(address)) return cc::readyFuture(QImage());
    if (auto it = m_failed.find(address); it != m_failed.end()) {
        if (!it->hasExpired(m_limits.failureMemoryMs)) return cc::readyFuture(QImage());
        m_failed.erase(it);
    }
    cc::Deferred<QImage> waiter;
    const QString key = keyOf(address, edge);
    if (auto it = m_pending.find(key); it != m_pending.end()) {
        it->append(waiter);
        return waiter.future();
    }
    m_pending.insert(key, {waiter});

    const QUrl url(address);
    if (NetworkModule* network = NetworkModule::instance())
        network->fetchImage(url, m_limits.maxBytes, HttpClient::transferTimeout(), HttpClient::pictureDeadline(), carriesLogin(url),
                            [this, address, edge](bool ok, const QByteArray& bytes) { finished(address, edge, ok, bytes); });
    else
        finished(address, edge, false, {});
    return waiter.future();
}

void ImageLoader::finished(const QString& address, int edge, bool ok, const QByteArray& bytes)
{
    if (!ok || bytes.isEmpty() || bytes.size() > m_limits.maxBytes) {
        settle(address, edge, {}, m_generation);
        return;
    }
    // Decoded in the decoder's process of pictures the operator did not pick: a hostile picture costs
    // that process its (short) bound, never the window nor a picked file. Later asks for the address
    // keep joining the waiters meanwhile.
    cc::whenDone(ThumbnailDecoder::instance(ThumbnailDecoder::Lane::Outside).decodePicture(bytes, m_limits.maxDimension, edge),
                 this, [this, address, edge, generation = m_generation](const QFuture<QImage>& f) {
                     settle(address, edge, f.resultCount() > 0 ? f.result() : QImage(), generation);
                 });
}

void ImageLoader::settle(const QString& address, int edge, const QImage& image, quint64 generation)
{
    const QList<cc::Deferred<QImage>> waiters = m_pending.take(keyOf(address, edge));
    if (generation == m_generation) {
        if (image.isNull()) {
            // Not reported: the control keeps its placeholder. The address is never logged.
            m_failed[address].start();
        } else {
            m_cache.insert(keyOf(address, edge), new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
        }
    }
    for (const cc::Deferred<QImage>& waiter : waiters) waiter.resolve(image);
}

bool ImageLoader::carriesLogin(const QUrl& url)
{
    // The backend's own addresses name the instance in their path (and Instagram avatars carry the
    // token in the query); elsewhere, a credential is known by the names the console sends it under.
    const QUrl api = AppConfig::apiBaseUrl();
    if (url.scheme().compare(api.scheme(), Qt::CaseInsensitive) == 0 &&
        url.host().compare(api.host(), Qt::CaseInsensitive) == 0 && url.port(defaultPort(url)) == api.port(defaultPort(api)))
        return true;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        Q_UNUSED(value);
        for (const char* credential : {"token", "tokenid", "instanceid"})
            if (name.compare(QLatin1String(credential), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
