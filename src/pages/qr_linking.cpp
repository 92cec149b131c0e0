/*
 * Turns server answers and socket events into the linking state, turns QR data URLs into pictures,
 * and supplies the small widgets a linking screen is put together from. Answers and "qrCode"
 * events both pass through takeQr, which stores the picture text and marks the code as shown.
 * QrCodeImage takes such a text and gets its picture from a one-entry cache or from an
 * asynchronous decode. The cache and its waiters are shared across the process and have no lock,
 * so callers stay on one thread.
 */
#include "pages/qr_linking.h"

#include "api/shared_service.h"
#include "platform/future_utils.h"
#include "platform/log_text.h"
#include "platform/socketio_client.h"
#include "platform/thumbnail_decoder.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/styled_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

StyledLabel* centredLine(const QString& value, qreal size, QWidget* parent)
{
    auto* label = new StyledLabel(value, AppType::body().withSize(size).withColor(AppColors::ink), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The picture of the last QR text decoded (a linking screen is rebuilt for every change, mostly on the
// same code), and the waiters of each text being decoded.
struct QrPictures {
    QString text;
    QImage image;
    // Tells "nothing decoded yet" from a decode that gave no picture: a null image with this set
    // is a remembered failure.
    bool known = false;
    // Keyed by the whole picture text; an entry lasts from the start of a decode until its answer
    // is handed out.
    QHash<QString, QList<cc::Deferred<QImage>>> pending;
};

QrPictures& qrPictures()
{
    static QrPictures pictures;
    return pictures;
}

} // namespace

// ---- QrLinkState ---------------------------------------------------------------------------------

QrLinkState::View QrLinkState::view() const
{
    // Being linked outranks a shown code, so qrShown only decides between Linking and Waiting.
    if (isLinked) return View::Linked;
    return qrShown ? View::Linking : View::Waiting;
}

void QrLinkState::startAsking()
{
    // A new request withdraws the earlier failure but leaves qrShown alone, so a code already on
    // screen stays there while asking.
    asking = true;
    failed = false;
}

void QrLinkState::loginRecordRead() { recordRead = true; }

void QrLinkState::noLoginRecord()
{
    // The read itself is finished even though it found nothing; the request ends here as failed
    // because no answer will follow.
    recordRead = true;
    asking = false;
    failed = true;
}

void QrLinkState::applyAnswer(const std::optional<QJsonValue>& answer)
{
    asking = false;
    bool changed = false;
    if (answer && answer->isObject()) {
        const QJsonObject o = answer->toObject();
        if (o.contains(u"qrCode") && takeQr(o)) changed = true;
        const QJsonValue message = o.value(u"message");
        if (message.isString() && message.toString() == kAlreadyLinked) {
            isLinked = true;
            qrShown = true;
            changed = true;
        }
    }
    // An empty or unusable answer counts as a failure only when no code is up. If a "qrCode" event
    // arrived while the request was running, qrShown is already true and the late empty answer
    // changes nothing on screen.
    if (!changed && !qrShown) failed = true;
}

bool QrLinkState::takeQr(const QJsonValue& value)
{
    if (!value.isObject()) return false;
    const QJsonObject o = value.toObject();
    // Both fields are checked before anything is written, so a malformed payload leaves the state
    // as it was. Only qrCodeUrl is kept; qrCode merely has to be a string.
    if (!o.value(u"qrCode").isString() || !o.value(u"qrCodeUrl").isString()) return false;
    qrImage = o.value(u"qrCodeUrl").toString();
    qrShown = true;
    failed = false;
    return true;
}

QrLinkState::AuthChange QrLinkState::applyAuthStatus(const QJsonValue& payload)
{
    if (!payload.isString()) return AuthChange::None;
    const QString status = payload.toString();
    if (status == u"ready") {
        isLinked = true;
        qrShown = true;
        failed = false;
        return AuthChange::Ready;
    }
    if (status == u"disconnect") {
        // The old picture text stays in qrImage, but with both flags down view() gives Waiting
        // until takeQr accepts a new code.
        isLinked = false;
        qrShown = false;
        return AuthChange::Disconnect;
    }
    return AuthChange::None;
}

void QrLinkState::onQrEvent(const QJsonValue& payload, const std::function<void()>& show)
{
    logQrEvent(payload);
    if (takeQr(payload)) show();
}

void QrLinkState::onAuthEvent(const QJsonValue& payload, const std::function<void()>& show,
                              const std::function<void()>& askAgain)
{
    logAuthStatus(payload);
    switch (applyAuthStatus(payload)) {
    case AuthChange::Ready: show(); break;
    case AuthChange::Disconnect:
        // The dropped link is shown first, on the state just reset, because askAgain may change
        // that state again.
        show();
        askAgain();
        break;
    case AuthChange::None: break;
    }
}

void QrLinkState::logQrEvent(const QJsonValue& payload)
{
    // Only the payload's shape is logged, not the code it carries.
    qInfo("Received 'qrCode' event: %s", payload.isObject() ? "{qrCode, qrCodeUrl}" : "(not an object)");
}

void QrLinkState::logAuthStatus(const QJsonValue& payload)
{
    qInfo("Received 'onAuthStatus' event: %s",
          payload.isString() ? qUtf8Printable(LogText::escaped(payload.toString(), 64)) : "(not a text)");
}

// The "qrCode" event carries the largest picture text the gate reads, so the socket must admit it.
static_assert(QrLinkState::kMaxImageText + 4096 <= SocketIoOptions::kDefaultMaxMessageBytes);

QByteArray QrLinkState::qrImageBytes(const QString& qrImage)
{
    static const QRegularExpression prefix(QStringLiteral("^data:image/\\w+;base64,"));
    // Checked ahead of the pattern and the decode so that an oversized text costs neither; the
    // limit counts the prefix too.
    if (qrImage.size() > kMaxImageText) return {};
    const QRegularExpressionMatch m = prefix.match(qrImage);
    // For "data:image/png;base64,AAAA" the match is 22 characters long and "AAAA" is left, giving
    // three bytes. A subtype with a sign in it, such as svg+xml, does not match and is refused.
    if (!m.hasMatch()) return {};
    // The strict decode refuses every character outside the base64 alphabet, so a character beyond
    // ASCII (which toLatin1 keeps as a high byte or turns into '?') is refused with it, without a
    // pass of its own over two million characters.
    const QStringView rest = QStringView(qrImage).mid(m.capturedLength());
    const auto decoded = QByteArray::fromBase64Encoding(rest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    return decoded.decoded;
}

// No value means this is not the last text decoded; a null image inside the optional means it was,
// and gave no picture.
std::optional<QImage> QrLinkState::decodedQrImage(const QString& qrImage)
{
    const QrPictures& pictures = qrPictures();
    if (pictures.known && pictures.text == qrImage) return pictures.image;
    return std::nullopt;
}

QFuture<QImage> QrLinkState::decodeQrImage(const QString& qrImage)
{
    if (auto known = decodedQrImage(qrImage)) return cc::readyFuture(*known);
    QrPictures& pictures = qrPictures();
    cc::Deferred<QImage> waiter;
    // A second request for a text still being decoded joins the first one's waiters, so two
    // widgets showing the same code cost one decode.
    if (auto it = pictures.pending.find(qrImage); it != pictures.pending.end()) {
        it->append(waiter);
        return waiter.future();
    }
    const QByteArray bytes = qrImageBytes(qrImage);
    // Must come before the waiter is registered: no decode would follow for this text, and later
    // requests would join a list that is never resolved.
    if (bytes.isEmpty()) return cc::readyFuture(QImage());
    // Registered before the decode starts, so the answer finds its waiter however soon it comes.
    pictures.pending.insert(qrImage, {waiter});
    // The label says "image/…" but the bytes decide, and only as one of the plain picture formats,
    // decoded where a hostile code cannot hold the window, nor an avatar or a picked file hold it.
    cc::whenDone(ThumbnailDecoder::instance(ThumbnailDecoder::Lane::QrCode).decodePicture(bytes, kMaxImageEdge), QCoreApplication::instance(),
                 [qrImage](const QFuture<QImage>& f) {
                     QrPictures& pictures = qrPictures();
                     const QImage image = f.resultCount() > 0 ? f.result() : QImage();
                     // The cache is filled before the waiters are resolved, so a screen rebuilt in
                     // response finds the picture at once. With two texts in flight, the one that
                     // finishes last stays cached.
                     pictures.text = qrImage;
                     pictures.image = image;
                     pictures.known = true;
                     // take removes the entry before the loop, so a request made by a waiter
                     // cannot alter the list being walked.
                     for (const cc::Deferred<QImage>& w : pictures.pending.take(qrImage)) w.resolve(image);
                 });
    return waiter.future();
}

// ---- StandByNotice -------------------------------------------------------------------------------

StandByNotice::StandByNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("standByNotice"));
    auto* col = new QVBoxLayout(this);
    col->setSpacing(8);
    col->addWidget(centredLine(tr("Instance WhatsApp #2222 is not authorized and sent on standby"), 15, this));
    col->addWidget(centredLine(tr("Please wait for some time...."), 14, this));
}

// ---- QrRetryRow ----------------------------------------------------------------------------------

QrRetryRow::QrRetryRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("qrRetryRow"));
    auto* col = new QVBoxLayout(this);
    auto* why = centredLine(tr("No QR code could be loaded from the server."), 14, this);
    why->setStyle(why->style().withColor(AppColors::rose));
    col->addWidget(why);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_retry = new QPushButton(tr("Try again"), this);
    m_retry->setObjectName(QStringLiteral("qrRetryButton"));
    m_logout = new QPushButton(tr("Log out"), this);
    m_logout->setObjectName(QStringLiteral("qrLogoutButton"));
    buttons->addWidget(m_retry);
    buttons->addWidget(m_logout);
    buttons->addStretch(1);
    col->addLayout(buttons);
    // Retrying is left to the host through a signal, while logging out needs nothing from the host
    // and goes straight to the service.
    connect(m_retry, &QPushButton::clicked, this, &QrRetryRow::retryRequested);
    connect(m_logout, &QPushButton::clicked, this, [] { SharedService::logout(); });
}

// ---- QrCodeImage ---------------------------------------------------------------------------------

QrCodeImage::QrCodeImage(const QString& qrImage, int edge, QWidget* parent) : QLabel(parent), m_edge(edge)
{
    setObjectName(QStringLiteral("qrCodeImage"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // The square is reserved before there is a picture, so the layout does not shift when one
    // arrives.
    setFixedSize(edge, edge);
    // A cached picture is set during construction, so a rebuilt screen does not flash a blank
    // square.
    if (auto known = QrLinkState::decodedQrImage(qrImage)) {
        present(*known);
        return;
    }
    // A blank white square until the decoder answers.
    setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    cc::whenDone(QrLinkState::decodeQrImage(qrImage), this, [this](const QFuture<QImage>& f) {
        present(f.resultCount() > 0 ? f.result() : QImage());
    });
}

void QrCodeImage::present(const QImage& image)
{
    m_image = image;
    // Set for a null image too: it means the answer is in, not that there is a picture.
    m_settled = true;
    const int edge = m_edge;
    if (!image.isNull()) {
        // Nearest-neighbour keeps the modules sharp for the phone's camera.
        setPixmap(QPixmap::fromImage(image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::FastTransformation)));
        setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    } else {
        setText(tr("The QR code could not be shown."));
        setWordWrap(true);
        setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid %1; color: %2; }")
                          .arg(AppColors::hairline.name(), AppColors::muted.name()));
    }
}

// ---- LinkingHelpPicture --------------------------------------------------------------------------

LinkingHelpPicture::LinkingHelpPicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("Linking help"));
}

// A width of 200 gives 250; a width of 120 gives 150, which is raised to the minimum of 160.
int LinkingHelpPicture::heightForWidth(int w) const { return qMax(minimumHeight(), w * 5 / 4); }

void LinkingHelpPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 8, -8, -8);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(AppColors::panel);
    p.drawRoundedRect(r, 20, 20);
    // The drawing scales with the shorter side. For a widget of 216 by 266 the panel is 200 by 250
    // and edge is 200: the phone's box is 120 wide, its centre 4 above the panel's, since it
    // starts 64 above that centre rather than 60.
    const qreal edge = qMin(r.width(), r.height());
    const QRectF phone(r.center().x() - edge * 0.3, r.center().y() - edge * 0.32, edge * 0.6, edge * 0.6);
    Icons::paint(p, phone, Icon::phone, edge * 0.55, AppColors::inkSoft);
    // Centred on the phone's box and painted after it, so the code lies on top; with an edge of
    // 200 its box is 44 and its icon 36.
    const QRectF code(phone.center().x() - edge * 0.11, phone.center().y() - edge * 0.11, edge * 0.22, edge * 0.22);
    Icons::paint(p, code, Icon::qrCode, edge * 0.18, AppColors::goldDeep);
}
