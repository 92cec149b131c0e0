#include "pages/v2/safe_image_view.h"

#include "pages/v2/busy_spinner.h"
#include "platform/future_utils.h"
#include "theme/app_colors.h"
#include "theme/icons.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QTimer>
#include <stdexcept>

namespace {
constexpr int kAllocationLimitMb = 128;
const QColor kIconGrey = QColor::fromRgba(0xFF9E9E9E);
}

SafeImageView::SafeImageView(const QString& path, qreal width, qreal height, ImageFit fit, QWidget* parent)
    : QWidget(parent), m_path(path), m_fit(fit), m_spinner(new BusySpinner(20, AppColors::gold, this))
{
    setFixedSize(int(width), int(height));
    startCheck();
}

void SafeImageView::setPath(const QString& path)
{
    if (path == m_path) return;
    m_path = path;
    startCheck();
}

void SafeImageView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void SafeImageView::setSpinnerWhenMissing(bool spinner)
{
    m_spinnerWhenMissing = spinner;
    setState(m_state);
}

void SafeImageView::setBackground(const QColor& color)
{
    m_background = color;
    update();
}

QFuture<QString> SafeImageView::_getImageFile(const QString& path)
{
    // Answered in a later turn, so the view first shows that it is looking.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    QTimer::singleShot(0, [promise, path] {
        const QFileInfo info(path);
        if (!path.isEmpty() && info.exists() && info.isFile()) {
            promise->addResult(path);
        } else {
            promise->setException(std::make_exception_ptr(
                std::runtime_error((QStringLiteral("Image file not found: ") + path).toStdString())));
        }
        promise->finish();
    });
    return future;
}

void SafeImageView::startCheck()
{
    const int generation = ++m_generation;
    m_image = QImage();
    setState(State::Checking);
    _fileFuture = _getImageFile(m_path);
    cc::whenDone(_fileFuture, this, [this, generation](QFuture<QString> f) {
        if (generation != m_generation) return;  // an old path's check is no longer shown
        try {
            const QString file = f.result();
            QImageReader reader(file);
            reader.setAutoTransform(true);
            // A picked file is outside data: a header that claims a huge picture is refused, not decoded.
            reader.setAllocationLimit(kAllocationLimitMb);
            // Decode no larger than needed to cover the view (sharp on high-density screens).
            const QSize full = reader.size();
            const qreal dpr = devicePixelRatioF();
            if (full.isValid() && !full.isEmpty()) {
                const QSize target = full.scaled(size() * dpr, m_fit == ImageFit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                                         : Qt::KeepAspectRatio);
                if (target.width() < full.width()) reader.setScaledSize(target);
            }
            m_image = reader.read();
            setState(m_image.isNull() ? State::Undecodable : State::Shown);
        } catch (...) {
            setState(State::Missing);
        }
    });
}

void SafeImageView::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    m_spinner->setVisible(state == State::Checking || (state == State::Missing && m_spinnerWhenMissing));
    update();
    if (changed) emit stateChanged(state);
}

void SafeImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void SafeImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (m_background.isValid()) p.fillRect(box, m_background);
    switch (m_state) {
    case State::Shown: {
        const QSizeF drawn = QSizeF(m_image.size())
                                 .scaled(box.size(), m_fit == ImageFit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                              : Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        p.drawImage(target, m_image);
        break;
    }
    case State::Undecodable: Icons::paint(p, box, Icon::brokenImage, 40, kIconGrey); break;
    case State::Missing:
        if (!m_spinnerWhenMissing) Icons::paint(p, box, Icon::imageNotSupported, 40, kIconGrey);
        break;
    case State::Checking: break;
    }
}
