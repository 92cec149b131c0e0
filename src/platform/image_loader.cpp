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

std::optional<QImage> ImageLoader::cached(const QString& address) const
{
    if (const QImage* hit = m_cache.object(address)) return *hit;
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

QFuture<QImage> ImageLoader::load(const QString& address)
{
    if (auto hit = cached(address)) return cc::readyFuture(*hit);
    if (!isAllowed(address)) return cc::readyFuture(QImage());
    if (auto it = m_failed.find(address); it != m_failed.end()) {
        if (!it->hasExpired(m_limits.failureMemoryMs)) return cc::readyFuture(QImage());
        m_failed.erase(it);
    }
    cc::Deferred<QImage> waiter;
    if (auto it = m_pending.find(address); it != m_pending.end()) {
        it->append(waiter);
        return waiter.future();
    }
    m_pending.insert(address, {waiter});

    const QUrl url(address);
    if (NetworkModule* network = NetworkModule::instance())
        network->fetchImage(url, m_limits.maxBytes, HttpClient::transferTimeout(), HttpClient::pictureDeadline(), carriesLogin(url),
                            [this, address](bool ok, const QByteArray& bytes) { finished(address, ok, bytes); });
    else
        finished(address, false, {});
    return waiter.future();
}

void ImageLoader::finished(const QString& address, bool ok, const QByteArray& bytes)
{
    if (!ok || bytes.isEmpty() || bytes.size() > m_limits.maxBytes) {
        settle(address, {}, m_generation);
        return;
    }
    // Decoded in the decoder's process: a hostile picture costs that process its bound, never the
    // window. Later asks for the address keep joining the waiters meanwhile.
    cc::whenDone(ThumbnailDecoder::instance().decodePicture(bytes, m_limits.maxDimension), this,
                 [this, address, generation = m_generation](const QFuture<QImage>& f) {
                     settle(address, f.resultCount() > 0 ? f.result() : QImage(), generation);
                 });
}

void ImageLoader::settle(const QString& address, const QImage& image, quint64 generation)
{
    const QList<cc::Deferred<QImage>> waiters = m_pending.take(address);
    if (generation == m_generation) {
        if (image.isNull()) {
            // Not reported: the control keeps its placeholder. The address is never logged.
            m_failed[address].start();
        } else {
            m_cache.insert(address, new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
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
