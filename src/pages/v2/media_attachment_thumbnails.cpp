#include "pages/v2/media_attachment_thumbnails.h"

#include "platform/future_utils.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QTimer>

namespace {
// Bytes of thumbnails held: some hundred photos.
constexpr qsizetype kCacheBytes = 32 * 1024 * 1024;
// The decoder's own guard for the picture it allocates (thumbnails are far below it).
constexpr int kAllocationLimitMb = 128;

QSize coverOf(const QSize& cover)
{
    return cover.expandedTo(QSize(MediaThumbnails::kMinEdge, MediaThumbnails::kMinEdge));
}

bool covers(const QImage& image, const QSize& cover, const QSize& full)
{
    // A picture smaller than the box is held whole: it covers what it can.
    const QSize wanted = full.scaled(coverOf(cover), Qt::KeepAspectRatioByExpanding).boundedTo(full);
    return image.width() >= wanted.width() && image.height() >= wanted.height();
}
} // namespace

struct MediaThumbnails::Job {
    QString path;
    QSize cover;
    QList<cc::Deferred<Thumbnail>> waiting;
};

MediaThumbnails::MediaThumbnails() : m_cache(kCacheBytes)
{
    m_turn = new QTimer(this);
    m_turn->setSingleShot(true);
    m_turn->setInterval(0);
    connect(m_turn, &QTimer::timeout, this, &MediaThumbnails::next);
}

MediaThumbnails& MediaThumbnails::instance()
{
    static MediaThumbnails* const thumbnails = new MediaThumbnails;  // lives as long as the process
    return *thumbnails;
}

QSize MediaThumbnails::pictureSize(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // A picture turned by its orientation tag is shown turned.
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) size.transpose();
    return size;
}

QString MediaThumbnails::tooLargeText(const QString& fileName, const QSize& size)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("“%1” is too large (%2 × %3 pixels). Photos can have at most %4 million pixels.")
        .arg(fileName, english.toString(size.width()), english.toString(size.height()),
             english.toString(kMaxPixels / 1'000'000));
}

std::optional<QImage> MediaThumbnails::cached(const QString& path, const QSize& cover) const
{
    const Held* held = m_cache.object(path);
    if (!held) return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != held->bytes || info.lastModified() != held->modified) return std::nullopt;
    if (!covers(held->image, cover, held->full)) return std::nullopt;
    return held->image;
}

QFuture<MediaThumbnails::Thumbnail> MediaThumbnails::load(const QString& path, const QSize& cover)
{
    if (const auto image = cached(path, cover)) return cc::readyFuture(Thumbnail{Outcome::Shown, *image});
    cc::Deferred<Thumbnail> done;
    for (Job* job : m_jobs) {
        if (job->path == path && job->cover.expandedTo(cover) == job->cover) {
            job->waiting << done;
            return done.future();
        }
    }
    m_jobs << new Job{path, cover, {done}};
    if (!m_turn->isActive()) m_turn->start();
    return done.future();
}

void MediaThumbnails::next()
{
    if (m_jobs.isEmpty()) return;
    Job* job = m_jobs.takeFirst();
    // Another view may have brought the same file meanwhile.
    const std::optional<QImage> held = cached(job->path, job->cover);
    const Thumbnail result = held ? Thumbnail{Outcome::Shown, *held} : decode(job->path, job->cover);
    // The next decode waits for a later turn: what this one changes gets painted first.
    if (!m_jobs.isEmpty()) m_turn->start();
    const QList<cc::Deferred<Thumbnail>> waiting = job->waiting;
    delete job;
    for (const cc::Deferred<Thumbnail>& d : waiting) d.resolve(result);
}

MediaThumbnails::Thumbnail MediaThumbnails::decode(const QString& path, const QSize& cover)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) return {Outcome::Missing, {}};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A picked file is outside data: the decoder never allocates past this.
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize stored = reader.size();
    if (stored.isValid() && tooLarge(stored)) return {Outcome::TooLarge, {}};
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (stored.isValid() && !stored.isEmpty()) {
        // Decoded no larger than the box it covers (the reader turns the picture after scaling, so
        // the box is turned the same way).
        QSize box = coverOf(cover);
        if (turned) box.transpose();
        const QSize target = stored.scaled(box, Qt::KeepAspectRatioByExpanding);
        if (target.width() < stored.width()) reader.setScaledSize(target);
    }
    ++m_decodes;
    const QImage image = reader.read();
    if (image.isNull()) return {Outcome::Undecodable, {}};
    const QSize full = turned ? stored.transposed() : stored;
    m_cache.insert(path, new Held{info.size(), info.lastModified(), full.isValid() ? full : image.size(), image},
                   qMax<qsizetype>(1, image.sizeInBytes()));
    return {Outcome::Shown, image};
}
