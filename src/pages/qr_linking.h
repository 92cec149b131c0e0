#pragma once
// The WhatsApp linking flow that both shells run (the post-login gate and the mobile shell): the
// state held between the QR request, the "qrCode" and "authStatus" events and the screen, the safe
// decoding of the backend's QR image, and the pieces both linking screens show (the stand-by notice,
// the way out when no code can be had, the help picture). Each shell lays them out its own way.
#include <QFuture>
#include <QImage>
#include <QJsonValue>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

class QrLinkState {
public:
    static inline const QString kAlreadyLinked = QStringLiteral("Session already logged in");
    // Caps on what the backend may hand over as the QR image.
    static constexpr qsizetype kMaxImageText = 2 * 1024 * 1024;
    static constexpr int kMaxImageEdge = 2048;

    enum class View { Waiting, Linking, Linked };
    enum class AuthChange { None, Ready, Disconnect };

    // The QR image as a data URL, from the QR reply or the "qrCode" event.
    QString qrImage;
    // Every change that sets isLinked also sets qrShown, and every change that clears one clears
    // both, so only the three views arise.
    bool isLinked = false;
    bool qrShown = false;
    // A QR request is on its way.
    bool asking = false;
    // The last request brought neither a code nor the linked state (or there was no login record to
    // ask with): nothing is left to wait for but a socket event.
    bool failed = false;
    // The login record has been read, found or not: until then nothing is said of the instance (its
    // keyring may still be asking to be unlocked, and the record may not be there at all).
    bool recordRead = false;

    View view() const;
    // While waiting with nothing to wait for, the screen offers to ask again or to log out.
    bool offersRetry() const { return !qrShown && failed && !asking; }
    // The stand-by notice, which speaks of the instance, waits for its record.
    bool showsStandBy() const { return recordRead && !qrShown; }

    // A QR request goes out.
    void startAsking();
    // The login record was read: the instance is known.
    void loginRecordRead();
    // No login record could be read, so no request can be made.
    void noLoginRecord();
    // The QR reply (nothing on a refused reply or a failure): a code when "qrCode" and "qrCodeUrl"
    // are texts, and, independently, linked on "Session already logged in".
    void applyAnswer(const std::optional<QJsonValue>& answer);
    // A "qrCode" event (or the code part of a reply): takes the image when both "qrCode" and
    // "qrCodeUrl" are texts; false, and nothing changed, otherwise.
    bool takeQr(const QJsonValue& value);
    // An "authStatus" event: "ready" links, "disconnect" clears both flags (the caller then asks for a
    // new code); any other payload changes nothing.
    AuthChange applyAuthStatus(const QJsonValue& payload);

    // What a shell does with the two socket events: log them, apply them, show the change, and after
    // "disconnect" ask for a new code.
    void onQrEvent(const QJsonValue& payload, const std::function<void()>& show);
    void onAuthEvent(const QJsonValue& payload, const std::function<void()>& show,
                     const std::function<void()>& askAgain);

    // The console lines of the two events. The code itself would let whoever reads the log link a
    // phone to this instance, so only the payload's shape is written.
    static void logQrEvent(const QJsonValue& payload);
    static void logAuthStatus(const QJsonValue& payload);

    // The picture bytes of a QR image text: only a base64 data URL of an image type
    // ("data:image/<word>;base64,") within the text cap gives any; empty for anything else.
    static QByteArray qrImageBytes(const QString& qrImage);
    // The picture of a QR image text, decoded in the decoder's process (as an outside picture, within
    // kMaxImageEdge); a null image for anything else. The last text's picture is kept, for the
    // screens rebuilt on the same code.
    static QFuture<QImage> decodeQrImage(const QString& qrImage);
    // That picture at once, when the text is the last one decoded.
    static std::optional<QImage> decodedQrImage(const QString& qrImage);
};

// The stand-by notice shown while no code (and no linked state) has arrived.
class StandByNotice : public QWidget {
    Q_OBJECT
public:
    explicit StandByNotice(QWidget* parent = nullptr);
};

// Under the stand-by notice when no QR code could be had: why, "Try again" and "Log out" (which signs
// out at once, as every logout does).
class QrRetryRow : public QWidget {
    Q_OBJECT
public:
    explicit QrRetryRow(QWidget* parent = nullptr);
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* logoutButton() const { return m_logout; }

signals:
    void retryRequested();

private:
    QPushButton* m_retry = nullptr;
    QPushButton* m_logout = nullptr;
};

// The decoded QR code, square and sharp for the phone's camera; a blank square while it is decoded,
// and a short notice instead when the text did not decode.
class QrCodeImage : public QLabel {
    Q_OBJECT
public:
    QrCodeImage(const QString& qrImage, int edge, QWidget* parent = nullptr);
    // The code as shown: null while it is decoded or when it did not decode.
    QImage image() const { return m_image; }
    // Whether the decode has answered.
    bool settled() const { return m_settled; }

private:
    void present(const QImage& image);

    int m_edge = 0;
    QImage m_image;
    bool m_settled = false;
};

// The help picture beside the QR code: a phone pointed at a code.
class LinkingHelpPicture : public QWidget {
    Q_OBJECT
public:
    explicit LinkingHelpPicture(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
