#include "pages/v2/media_attachment_thumbnails.h"

#include "platform/future_utils.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QTimer>

namespace {
// Bytes of thumbnails held: some hundred photos.
constexpr qsizetype kCacheBytes = 32 * 1024 * 1024;

QSize coverOf(const QSize& cover)
{
    return cover.expandedTo(QSize(MediaThumbnails::kMinEdge, MediaThumbnails::kMinEdge));
}
} // namespace

struct MediaThumbnails::Job {
    QString path;
    QSize box;
    // The file as it was when its decode was asked for: a change meanwhile makes the result stale.
    qint64 bytes = 0;
    QDateTime modified;
    QList<cc::Deferred<Thumbnail>> waiting;
};

MediaThumbnails::MediaThumbnails() : m_cache(kCacheBytes) {}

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

const MediaThumbnails::Held* MediaThumbnails::held(const QString& path) const
{
    const Held* held = m_cache.object(path);
    if (!held) return nullptr;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != held->bytes || info.lastModified() != held->modified) return nullptr;
    return held;
}

std::optional<QImage> MediaThumbnails::cached(const QString& path, const QSize& cover) const
{
    const Held* found = held(path);
    if (!found || found->outcome != Outcome::Shown) return std::nullopt;
    // The whole picture covers any box; a scaled one the boxes within the one it was decoded for.
    const QSize wanted = coverOf(cover);
    const bool whole = found->image.size() == found->full;
    if (!whole && (wanted.width() > found->box.width() || wanted.height() > found->box.height())) return std::nullopt;
    return found->image;
}

QFuture<MediaThumbnails::Thumbnail> MediaThumbnails::load(const QString& path, const QSize& cover)
{
    if (const auto image = cached(path, cover)) return cc::readyFuture(Thumbnail{Outcome::Shown, *image});
    // A file the decoder could not show is not given to it again until it changes.
    if (const Held* failed = held(path); failed && failed->outcome != Outcome::Shown) return later({failed->outcome, {}});
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) return later({Outcome::Missing, {}});
    cc::Deferred<Thumbnail> waiter;
    const QSize box = coverOf(cover);
    for (Job* job : m_jobs) {
        if (job->path == path && job->box.expandedTo(box) == job->box) {
            job->waiting << waiter;
            return waiter.future();
        }
    }
    auto* job = new Job{path, box, info.size(), info.lastModified(), {waiter}};
    m_jobs << job;
    cc::whenDone(ThumbnailDecoder::instance().decode(path, box), this,
                 [this, job](const QFuture<ThumbnailDecoder::Result>& f) {
                     done(job, f.resultCount() > 0 ? f.result() : ThumbnailDecoder::Result{Outcome::Undecodable, {}, {}});
                 });
    return waiter.future();
}

QFuture<MediaThumbnails::Thumbnail> MediaThumbnails::later(const Thumbnail& thumbnail)
{
    // Only a picture held is answered at once: a view checks for a turn, whatever the file turns out
    // to be, as it does while a picture is decoded.
    cc::Deferred<Thumbnail> answer;
    QTimer::singleShot(0, this, [answer, thumbnail] { answer.resolve(thumbnail); });
    return answer.future();
}

void MediaThumbnails::done(Job* job, const ThumbnailDecoder::Result& result)
{
    m_jobs.removeOne(job);
    if (result.outcome == Outcome::Shown || result.outcome == Outcome::Undecodable) ++m_decodes;
    if (result.outcome != Outcome::Missing) {
        m_cache.insert(job->path, new Held{job->bytes, job->modified, result.outcome, result.full, job->box, result.image},
                       qMax<qsizetype>(1, result.image.sizeInBytes()));
    }
    const Thumbnail thumbnail{result.outcome, result.image};
    const QList<cc::Deferred<Thumbnail>> waiting = job->waiting;
    delete job;
    for (const cc::Deferred<Thumbnail>& d : waiting) d.resolve(thumbnail);
}
