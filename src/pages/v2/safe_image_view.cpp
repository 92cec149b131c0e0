/*
 * Shows one image file through a small state machine fed by the shared thumbnail store. A new path
 * starts a check, which either finds a cached thumbnail and shows it at once or waits for a load
 * whose outcome picks the state. setState keeps the state, the spinner and the signal in step, and
 * paintEvent draws only from the state and the held image. A generation counter keeps late replies
 * for earlier paths from replacing the current picture.
 */
#include "pages/v2/safe_image_view.h"

#include "pages/v2/busy_spinner.h"
#include "pages/v2/media_attachment_thumbnails.h"
#include "platform/future_utils.h"
#include "theme/app_colors.h"
#include "theme/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kIconGrey = QColor::fromRgba(0xFF9E9E9E);
}

SafeImageView::SafeImageView(const QString& path, qreal width, qreal height, ImageFit fit, QWidget* parent)
    : QWidget(parent), m_path(path), m_fit(fit), m_spinner(new BusySpinner(20, AppColors::gold, this))
{
    // The size is fixed before the first check because startCheck asks for a thumbnail of the
    // view's size: a 100 x 80 view at a pixel ratio of 2 asks for 200 x 160.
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
    // Setting the same state again only works out the spinner's visibility anew; no signal goes
    // out.
    setState(m_state);
}

void SafeImageView::setBackground(const QColor& color)
{
    m_background = color;
    update();
}

void SafeImageView::startCheck()
{
    // Raised before the cache is tried, so a load still running for an earlier path is dropped
    // even when the new picture is there at once.
    const int generation = ++m_generation;
    m_image = QImage();
    // Drawn sharp on high-density screens: the thumbnail covers the view in device pixels.
    const QSize cover = (QSizeF(size()) * devicePixelRatioF()).toSize();
    MediaThumbnails& thumbnails = MediaThumbnails::instance();
    if (const auto held = thumbnails.cached(m_path, cover)) {
        // Rebuilt tiles show what was decoded before, at once.
        m_image = *held;
        setState(State::Shown);
        return;
    }
    setState(State::Checking);
    cc::whenDone(thumbnails.load(m_path, cover), this, [this, generation](QFuture<MediaThumbnails::Thumbnail> f) {
        if (generation != m_generation) return;  // an old path's check is no longer shown
        // A future that ended without a result is read as a default thumbnail, since result()
        // would have nothing to return.
        const MediaThumbnails::Thumbnail thumbnail = f.resultCount() > 0 ? f.result() : MediaThumbnails::Thumbnail{};
        m_image = thumbnail.image;
        switch (thumbnail.outcome) {
        case MediaThumbnails::Outcome::Shown: setState(State::Shown); break;
        case MediaThumbnails::Outcome::Missing: setState(State::Missing); break;
        // A picture too large to decode is shown as one that cannot be shown.
        case MediaThumbnails::Outcome::TooLarge:
        case MediaThumbnails::Outcome::Undecodable: setState(State::Undecodable); break;
        }
    });
}

void SafeImageView::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    m_spinner->setVisible(state == State::Checking || (state == State::Missing && m_spinnerWhenMissing));
    update();
    // Emitted last, so a slot that reads state() or the spinner finds them already updated.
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
        // A 400 x 200 picture in a 100 x 100 view is drawn 200 x 100 from x = -50 with Cover, its
        // sides cut at the view's edge, and 100 x 50 from y = 25 with Contain.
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
        // With the spinner standing for a missing file, the icon stays out so that the two do not
        // overlap.
        if (!m_spinnerWhenMissing) Icons::paint(p, box, Icon::imageNotSupported, 40, kIconGrey);
        break;
    case State::Checking: break;
    }
}
