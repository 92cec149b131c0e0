#include "platform/image_loader.h"

#include "platform/future_utils.h"
#include "platform/http_client.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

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

    QNetworkRequest request{QUrl(address)};
    // Nothing of the console's goes along, and nothing comes back to disk.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setRawHeader("Accept", "image/*");

    QNetworkReply* reply = HttpClient::manager().get(request);
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = m_limits.maxBytes;
    auto checkSize = [reply, tooLarge, maxBytes] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((declared.isValid() && declared.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    connect(reply, &QNetworkReply::finished, this, [this, address, reply, tooLarge] {
        finished(address, reply, *tooLarge);
    });
    return waiter.future();
}

void ImageLoader::finished(const QString& address, QNetworkReply* reply, bool tooLarge)
{
    reply->deleteLater();
    const QList<cc::Deferred<QImage>> waiters = m_pending.take(address);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (!tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image = decode(reply->readAll());
    if (image.isNull()) {
        // Not reported: the control keeps its placeholder. The address is never logged.
        m_failed[address].start();
    } else {
        m_cache.insert(address, new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
    }
    for (const cc::Deferred<QImage>& waiter : waiters) waiter.resolve(image);
}

QImage ImageLoader::decode(const QByteArray& bytes) const
{
    if (bytes.isEmpty() || bytes.size() > m_limits.maxBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > m_limits.maxDimension || size.height() > m_limits.maxDimension) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}
