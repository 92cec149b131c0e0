#pragma once
// Pictures of picked local files at the size the attachment kit shows them (tiles, the caption
// dialog's preview). Each file is decoded once, at thumbnail size, and kept until it changes on
// disk, so picking or removing one photo never decodes the others again. Decodes run one per turn
// of the event loop, so a strip of several photos paints between them instead of holding the
// window. A file whose header claims more than kMaxPixels is never decoded: a small PNG can hold a
// picture of hundreds of megapixels, and decoding it would hold the window for many seconds.
#include <QCache>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

class QTimer;

class MediaThumbnails : public QObject {
    Q_OBJECT
public:
    // The largest picture taken as a photo: 50 million pixels (a full-resolution 50-megapixel
    // camera picture is 8160 × 6120).
    static constexpr qint64 kMaxPixels = 50'000'000;
    // Every thumbnail covers a square of at least this many device pixels: the tiles and the
    // caption preview then share one decode.
    static constexpr int kMinEdge = 256;

    enum class Outcome { Shown, Missing, Undecodable, TooLarge };
    struct Thumbnail {
        Outcome outcome = Outcome::Missing;
        QImage image;  // set when Shown
    };

    // What a file's header says, without decoding it: its size (invalid when it is no picture).
    static QSize pictureSize(const QString& path);
    static bool tooLarge(const QSize& size) { return qint64(size.width()) * size.height() > kMaxPixels; }
    // The refusal of a picture beyond kMaxPixels: "“huge.png” is too large (30,000 × 30,000 pixels).
    // Photos can have at most 50 million pixels."
    static QString tooLargeText(const QString& fileName, const QSize& size);

    static MediaThumbnails& instance();

    // The thumbnail held for the file when it covers `cover` device pixels and the file has not
    // changed; none otherwise.
    std::optional<QImage> cached(const QString& path, const QSize& cover) const;
    // The thumbnail, from the cache at once or decoded in a later turn.
    QFuture<Thumbnail> load(const QString& path, const QSize& cover);

    // How many files were decoded so far (for tests and measurements).
    int decodes() const { return m_decodes; }
    // Drops every held thumbnail.
    void clear() { m_cache.clear(); }

private:
    MediaThumbnails();
    struct Held {
        qint64 bytes = 0;
        QDateTime modified;
        QSize full;  // the picture's own size, as shown (turned by its orientation)
        QImage image;
    };
    struct Job;
    void next();
    Thumbnail decode(const QString& path, const QSize& cover);

    QCache<QString, Held> m_cache;
    QList<Job*> m_jobs;
    QTimer* m_turn = nullptr;
    int m_decodes = 0;
};
