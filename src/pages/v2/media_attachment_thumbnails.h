#pragma once
// Pictures of picked local files at the size the attachment kit shows them (tiles, the caption
// dialog's preview). Each file is decoded once, at thumbnail size, and kept until it changes on
// disk, so picking or removing one photo never decodes the others again (nor a file that could not
// be shown). The decodes run in the decoder's process (ThumbnailDecoder), so the window keeps
// painting while a large picture is read; one whose header claims more than kMaxPixels is never
// decoded.
#include "platform/thumbnail_decoder.h"

#include <QCache>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

class MediaThumbnails : public QObject {
    Q_OBJECT
public:
    // The largest picture taken as a photo, the largest the decoder reads.
    static constexpr qint64 kMaxPixels = ThumbnailDecoder::kMaxPixels;
    // Every thumbnail covers a square of at least this many device pixels: the tiles and the
    // caption preview then share one decode.
    static constexpr int kMinEdge = 256;

    using Outcome = ThumbnailDecoder::Outcome;
    struct Thumbnail {
        Outcome outcome = Outcome::Missing;
        QImage image;  // set when Shown
    };

    // What a file's header says, without decoding it: its size (invalid when it is no picture).
    static QSize pictureSize(const QString& path);
    // The refusal of a picture beyond kMaxPixels: "“huge.png” is too large (30,000 × 30,000 pixels).
    // Photos can have at most 50 million pixels."
    static QString tooLargeText(const QString& fileName, const QSize& size);

    static MediaThumbnails& instance();

    // The thumbnail held for the file when it covers `cover` device pixels and the file has not
    // changed; none otherwise.
    std::optional<QImage> cached(const QString& path, const QSize& cover) const;
    // The thumbnail, from the cache at once or from the decoder later.
    QFuture<Thumbnail> load(const QString& path, const QSize& cover);

    // How many files were handed to the decoder and read by it so far (for tests and measurements):
    // a missing file or one refused by its header does not count.
    int decodes() const { return m_decodes; }
    // Drops every held thumbnail.
    void clear() { m_cache.clear(); }

private:
    MediaThumbnails();
    struct Held {
        qint64 bytes = 0;
        QDateTime modified;
        Outcome outcome = Outcome::Shown;  // a failure is held too, so that it is not tried again
        QSize full;  // the picture's own size, as shown (turned by its orientation)
        QSize box;   // the box it was decoded to cover
        QImage image;
    };
    struct Job;
    // What is held for the file while it is unchanged on disk.
    const Held* held(const QString& path) const;
    QFuture<Thumbnail> later(const Thumbnail& thumbnail);
    void done(Job* job, const ThumbnailDecoder::Result& result);

    QCache<QString, Held> m_cache;
    QList<Job*> m_jobs;
    int m_decodes = 0;
};
