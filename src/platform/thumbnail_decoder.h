#pragma once
// Pictures decoded in a process of its own, so that no decode holds the window: local files at
// thumbnail size (Qt's PNG and WebP readers decode a whole picture before they scale it, seconds for
// a large one), and every picture whose bytes come from outside (avatars, product photos, the QR
// code), whose decode a hostile file can make as long as it likes. The decoder is this executable
// started with kArgument (ConsoleProcess, handled in main before anything else); it reads one
// request a line on its standard input (a file path and the box to cover, or the length of the
// picture bytes that follow the line) and answers each with the picture. Nothing else of the
// console reaches it (no login, no token; it never loads the network module). Each lane (the
// operator's picked files, the pictures of others, the QR code) has a process of its own, so that one
// slow decode holds only its own lane; a process serves a run of decodes, one at a time, and ends
// once idle. It is bounded in memory as well as in time: a process that crashes (its allocations
// past the bound fail), hangs past its bound or answers garbage costs the picture it was decoding
// (Undecodable) and the next picture gets a fresh one.
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QProcess;
class QTimer;

class ThumbnailDecoder : public QObject {
    Q_OBJECT
public:
    static inline const char kArgument[] = "--thumbnail-decoder";
    // A picture whose header claims more pixels is never decoded: a small PNG can claim hundreds of
    // megapixels. 50 million is a full-resolution 50-megapixel camera picture (8160 × 6120).
    static constexpr qint64 kMaxPixels = 50'000'000;
    // No edge of an answer is longer: a thin strip covering a box would otherwise come back whole.
    static constexpr int kMaxEdge = 4096;
    // How long one decode of a picked file may take (a 48-megapixel PNG takes a few seconds on a busy
    // machine), and of a picture the operator did not pick (at most 4096 pixels a side, well under a
    // second), and how long a process with nothing to do is kept for the next pick.
    static constexpr int kDecodeBoundMs = 20'000;
    static constexpr int kOutsideBoundMs = 4'000;
    // The most memory a lane's process may take (its data: heap and anonymous maps). A picked file
    // is read whole before it is scaled, up to kMaxPixels at 8 bytes a pixel; an outside picture
    // holds at most 4096² pixels, its bytes and a copy of each.
    static constexpr int kPickedMemoryMb = 768;
    static constexpr int kOutsideMemoryMb = 256;
    // The most bytes of an outside picture the decoder takes (the picture loader's own cap).
    static constexpr qsizetype kMaxPictureBytes = 8 * 1024 * 1024;
    static constexpr int kIdleMs = 5'000;

    enum class Outcome { Shown, Missing, Undecodable, TooLarge };
    struct Result {
        Outcome outcome = Outcome::Missing;
        QImage image;  // Shown: covers the box asked for, or is the whole picture when that is smaller
        QSize full;    // the picture's own size as shown (turned by its orientation), when known
    };

    // Files the operator picked; avatars and product photos; the QR code.
    enum class Lane { Picked, Outside, QrCode };
    static ThumbnailDecoder& instance(Lane lane = Lane::Picked);

    // The file's picture covering `box` device pixels (at most kMaxEdge a side), from the decoder's
    // process. Requests are served in order; the future is fulfilled on this thread.
    QFuture<Result> decode(const QString& path, const QSize& box);
    // The same decode in the calling process: what the decoder's process runs for each request.
    static Result decodeHere(const QString& path, const QSize& box);
    // An outside picture's bytes decoded by OutsidePicture::decode (at most maxEdge a side, scaled to
    // cover a box of `cover` when that is smaller; 0: whole) in the decoder's process, in the same
    // queue as the lane's files: the picture, or a null image when it is refused, does not decode, or
    // the decoder fails or runs past its bound. No bytes leave for more than kMaxPictureBytes.
    QFuture<QImage> decodePicture(const QByteArray& bytes, int maxEdge, int cover = 0);

    // The bounds of one decode and of an idle process (tests shorten them); 0 restores the default.
    void setBounds(int decodeMs, int idleMs);
    // Whether no decode is asked or under way.
    bool isIdle() const { return !m_current && m_queue.isEmpty(); }
    // Whether a decoder's process bounds its memory (not in a build with AddressSanitizer).
    static bool boundsMemory();
    // The decoder's process id once one is started and until it ends, else 0.
    qint64 processId() const;

    // The decoder's whole run, in place of the console's, when started with kArgument and its memory
    // bound in MiB (gives the exit status).
    static int run(int argc, char** argv);

signals:
    // A decoder process ended: how (exit code, or crashed), whether the console ended it or not.
    void processEnded(int exitCode, bool crashed);

private:
    explicit ThumbnailDecoder(Lane lane);
    struct Request;
    void sendNext();
    void readAnswer();
    void finish(Result result);
    void lose(QProcess* process);
    void retire(QProcess* process, bool graceful);

    Lane m_lane;
    QList<Request*> m_queue;
    Request* m_current = nullptr;
    QPointer<QProcess> m_process;
    QByteArray m_answer;
    QTimer* m_bound = nullptr;
    QTimer* m_idle = nullptr;
};
