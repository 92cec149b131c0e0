/*
 * Draws identity squares: a tinted rounded box holding initials, a fetched picture or the group
 * glyph. setOptions stores the new values, sizes the widget, renews the glow effect when needed
 * and calls fetch, which settles m_picture at once or when a load ends. paintEvent passes that
 * state to the static paint, which falls back to initials while the picture is null. The static
 * painters read no widget state, so a list can draw rows with them; paintKept puts a pixmap cache
 * in front of paint.
 */
#include "platform/future_utils.h"
#include "widgets/cc_avatar.h"

#include "platform/image_loader.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/box_shadow_effect.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <cmath>

namespace {
// The corner radius grows with the edge: 44 gives 14.96.
qreal cornerOf(qreal size) { return 0.34 * size; }

// The first code point of a text, a surrogate pair kept whole.
QString firstLetter(const QString& word)
{
    if (word.isEmpty()) return {};
    // The length is tested before at(1) is read; a lone high surrogate counts as one unit.
    const int n = word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate() ? 2 : 1;
    return word.left(n);
}

void fixSize(QWidget* w, qreal size)
{
    const int edge = int(std::ceil(size));
    w->setFixedSize(edge, edge);
}
} // namespace

CCAvatar::CCAvatar(Options options, QWidget* parent) : QWidget(parent)
{
    setOptions(std::move(options));
}

void CCAvatar::setOptions(Options options)
{
    // Compared before m_options is overwritten. A new widget has no effect yet, so its first call
    // makes one even when tone and size equal the defaults.
    const bool glowChanged = !graphicsEffect() || options.tone != m_options.tone || options.size != m_options.size;
    m_options = std::move(options);
    fixSize(this, m_options.size);
    setAccessibleName(m_options.name);
    // The widget owns its effect, and setting another deletes the former one.
    if (glowChanged)
        setGraphicsEffect(new BoxShadowEffect({AppColors::avatarGlow(m_options.tone)}, cornerOf(m_options.size), this));
    fetch();
    update();
}

void CCAvatar::fetch()
{
    const QString url = m_options.imageUrl;
    if (url.isEmpty()) {
        m_picture = {};
        m_pictureUrl.clear();
        return;
    }
    // A failed address leaves m_picture null, so the next setOptions with it asks the loader
    // again.
    if (url == m_pictureUrl && !m_picture.isNull()) return;
    // Decoded no larger than the square it fills on this screen.
    const int edge = int(std::ceil(m_options.size * devicePixelRatioF()));
    // No update() is needed on a hit: setOptions calls it after fetch returns.
    if (auto hit = ImageLoader::instance().cached(url, edge)) {
        m_picture = *hit;
        m_pictureUrl = url;
        return;
    }
    // Until the new picture is ready the old one (or the initials) stays.
    cc::whenDone(ImageLoader::instance().load(url, edge), this, [this, url](QFuture<QImage> f) {
        // A future that ended without a result has nothing to read, so it counts as a null image.
        const QImage image = f.resultCount() ? f.result() : QImage();
        // The address may have changed during the load; a late answer for an older one must not
        // replace the newer picture.
        if (m_options.imageUrl != url) return;
        // Two loads of one address can overlap; a failed one must not wipe the picture the other
        // brought.
        if (image.isNull() && m_pictureUrl == url) return;
        // A failed address leaves the initials, not a picture of an older address.
        m_picture = image;
        m_pictureUrl = url;
        update();
    });
}

QString CCAvatar::_initials(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // A blank name trims to an empty text, whose single empty part is skipped, which leaves the
    // list empty.
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    if (ccIsRtl(name)) return firstLetter(words.at(0));
    QString initials = firstLetter(words.at(0));
    // "red  oak tree" gives "RO": the double blank is one separator and the third word is ignored.
    if (words.size() > 1) initials += firstLetter(words.at(1));
    return initials.toUpper();
}

void CCAvatar::paintSquare(QPainter& painter, const QRectF& rect, const QColor& tone, bool withGlow)
{
    const qreal radius = cornerOf(rect.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (withGlow) CCPaint::boxShadow(painter, rect, radius, AppColors::avatarGlow(tone));
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, AppColors::withOpacity(tone, 0.15));
    fill.setColorAt(1, AppColors::withOpacity(tone, 0.07));
    painter.setPen(QPen(AppColors::withOpacity(tone, 0.33), 1));
    painter.setBrush(fill);
    // The pen is centred on its path, so the half-pixel inset keeps the one-pixel border wholly
    // inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void CCAvatar::_initialsText(QPainter& painter, const QRectF& rect, const Options& options)
{
    const QString initials = _initials(options.name);
    const TextStyle style = AppType::displayMd().withColor(options.tone).withSize(0.32 * options.size).withHeight(1.0);
    CCPaint::text(painter, rect, initials, style, Qt::AlignHCenter, ccDirOf(initials));
}

void CCAvatar::paint(QPainter& painter, const QRectF& rect, const Options& options, const QImage& picture,
                     bool withGlow)
{
    // The square lies under the picture too: its border stays visible around it and its tint shows
    // through transparent parts.
    paintSquare(painter, rect, options.tone, withGlow);
    if (picture.isNull()) {
        _initialsText(painter, rect, options);
        return;
    }
    // Scaled to cover the square inside the border and cropped, with the border's inner corners.
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    const QSizeF scaled = QSizeF(picture.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    // For a 44 square at the origin, inner is 42 wide; a 100 by 50 picture scales to 84 by 42 and
    // starts at x = -20, so the clip cuts 21 from each side.
    const QRectF target(inner.center().x() - scaled.width() / 2, inner.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    QPainterPath clip;
    // One less than the outer radius, as inner is inset by one; never negative for tiny sizes.
    const qreal radius = qMax<qreal>(0, cornerOf(options.size) - 1);
    clip.addRoundedRect(inner, radius, radius);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(target, picture);
    painter.restore();
}

void CCAvatar::paintKept(QPainter& painter, const QRectF& rect, const Options& options, const QImage& picture,
                         bool withGlow, const QString& initials)
{
    // The glow spills past rect, so it has a larger picture of its own, drawn first to lie under
    // the square.
    if (withGlow) {
        const BoxShadow glow = AppColors::avatarGlow(options.tone);
        const qreal reach = std::ceil(CCPaint::shadowReach(glow));
        CCPaint::picture(painter, rect.adjusted(-reach, -reach, reach, reach),
                         QStringLiteral("avatarGlow:%1:%2").arg(options.tone.rgba()).arg(rect.width()),
                         [&](QPainter& p, const QRectF& box) {
                             p.setRenderHint(QPainter::Antialiasing);
                             // Takes the added reach off again, which gives back the avatar's own
                             // square within the larger picture.
                             CCPaint::boxShadow(p, box.adjusted(reach, reach, -reach, -reach), cornerOf(rect.width()), glow);
                         });
    }
    // Whatever changes the pixels must be in the key, or one avatar would show for another. The
    // drawing below works out initials from options.name, so differing `initials` would file it
    // under the wrong key.
    const QString key = picture.isNull()
                            ? QStringLiteral("avatar:%1:%2:%3").arg(initials.isEmpty() ? _initials(options.name) : initials).arg(options.tone.rgba()).arg(options.size)
                            : QStringLiteral("avatarPicture:%1:%2:%3").arg(picture.cacheKey()).arg(options.tone.rgba()).arg(options.size);
    CCPaint::picture(painter, rect, key, [&](QPainter& p, const QRectF& box) { paint(p, box, options, picture, false); });
}

QSize CCAvatar::sizeHint() const { return size(); }

void CCAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The glow is left out here because the graphics effect draws it.
    paint(p, rect(), m_options, m_picture);
}

CCGroupAvatar::CCGroupAvatar(qreal size, QWidget* parent) : QWidget(parent), m_size(size)
{
    fixSize(this, size);
    setGraphicsEffect(new BoxShadowEffect({AppColors::avatarGlow(AppColors::green)}, cornerOf(size), this));
}

void CCGroupAvatar::paint(QPainter& painter, const QRectF& rect, bool withGlow)
{
    CCAvatar::paintSquare(painter, rect, AppColors::green, withGlow);
    // The glyph follows the width of rect: 44 gives 19.8.
    Icons::paint(painter, rect, Icon::group, 0.45 * rect.width(), AppColors::green);
}

QSize CCGroupAvatar::sizeHint() const { return size(); }

void CCGroupAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}
