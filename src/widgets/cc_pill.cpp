/*
 * Draws two small rounded labels in one tone each: a pill for free or status text, and a pill for
 * the connection state. The widgets hold the state and pass it to static size and paint functions,
 * which other code can call with a painter and no widget. Measuring and painting share the same
 * text, style and paddings, so a change to one side must be matched in the other or the text no
 * longer fits its box.
 */
#include "widgets/cc_pill.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kPillPadX = 9, kPillPadY = 4, kPillRadius = 8, kPillIcon = 11, kPillIconGap = 5;
constexpr qreal kConnPadX = 12, kConnPadY = 6, kConnRadius = 12, kDot = 7, kDotGap = 6;

TextStyle pillText(const QColor& tone) { return AppType::overline().withColor(tone).withSize(10.5); }
QColor connectedTone(bool connected) { return connected ? AppColors::green : AppColors::amber; }
TextStyle connectedText(bool connected)
{
    return AppType::caption().withColor(connectedTone(connected)).withWeight(700);
}

// A box with a translucent fill and a border of the tone at 20 %.
void paintToneBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& tone)
{
    // The hint, pen and brush stay changed on return, so both callers wrap this in save and
    // restore.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(tone, 0.2), 1));
    painter.setBrush(fill);
    // A 1 px pen straddles its path, so the path moves in by half a pixel: in a box 60 wide it
    // runs from 0.5 to 59.5 and the stroke fills whole pixels from 0 to 60.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
} // namespace

// Case is ignored but nothing is trimmed: "failed" gives rose, while "failed " with a trailing
// space, an empty string or an unknown word falls through to muted.
QColor ccStatusColor(const QString& status)
{
    const QString word = status.toUpper();
    static const QStringList rose{"FAILED", "ERROR", "UNDELIVERED"};
    static const QStringList amber{"SENT", "QUEUED", "PENDING", "SCHEDULED"};
    static const QStringList green{"DELIVERED", "ACTIVE", "SUCCESS", "CONNECTED"};
    if (rose.contains(word)) return AppColors::rose;
    if (word == QLatin1String("READ")) return AppColors::slate;
    if (amber.contains(word)) return AppColors::amber;
    if (green.contains(word)) return AppColors::green;
    return AppColors::muted;
}

CCPill::CCPill(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_options.label);
}

// Filled by position, so the order must follow the fields of Options. The empty background makes
// paint fall back to the tone at 14 %.
CCPill::Options CCPill::statusOptions(const QString& status) { return {status, ccStatusColor(status), {}, {}, true}; }

CCPill* CCPill::status(const QString& status, QWidget* parent) { return new CCPill(statusOptions(status), parent); }

// Both sizeFor and paint take their text from here; measuring the raw label instead would give a
// width for other letters than those drawn.
QString CCPill::shownText(const Options& options)
{
    return options.uppercase && !ccIsRtl(options.label) ? options.label.toUpper() : options.label;
}

// Rounded up so that a fractional text width is not cut: text 40.2 wide with an icon needs 18 + 16
// + 40.2 = 74.2, so 75 pixels. The icon sets the height only when it is taller than the text.
QSize CCPill::sizeFor(const Options& options)
{
    const QSizeF text = CCPaint::textSize(shownText(options), pillText(options.tone));
    const qreal icon = options.icon ? kPillIcon + kPillIconGap : 0;
    return QSize(int(std::ceil(2 * kPillPadX + icon + text.width())),
                 int(std::ceil(2 * kPillPadY + qMax<qreal>(text.height(), options.icon ? kPillIcon : 0))));
}

void CCPill::paint(QPainter& painter, const QRectF& rect, const Options& options)
{
    painter.save();
    paintToneBox(painter, rect, kPillRadius, options.background.value_or(AppColors::withOpacity(options.tone, 0.14)),
                 options.tone);
    const QString text = shownText(options);
    const Qt::LayoutDirection dir = ccDirOf(options.label);
    QRectF inner = rect.adjusted(kPillPadX, kPillPadY, -kPillPadX, -kPillPadY);
    if (options.icon) {
        Icons::paint(painter, QRectF(inner.left(), inner.top(), kPillIcon, inner.height()), *options.icon, kPillIcon,
                     options.tone);
        // Moves the text by the same 16 pixels that sizeFor adds for an icon. The icon keeps the
        // left side in either text direction.
        inner.setLeft(inner.left() + kPillIcon + kPillIconGap);
    }
    CCPaint::text(painter, inner, text, pillText(options.tone), Qt::AlignLeading, dir);
    painter.restore();
}

QSize CCPill::sizeHint() const { return sizeFor(m_options); }

void CCPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_options);
}

CCConnectedPill::CCConnectedPill(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label(m_connected));
}

void CCConnectedPill::setConnected(bool connected)
{
    // An unchanged state costs no new layout and no repaint.
    if (connected == m_connected) return;
    m_connected = connected;
    setAccessibleName(label(connected));
    // The two labels differ in width, so the layout has to ask for the size hint again;
    // m_connected is already set by then, and the hint reads it.
    updateGeometry();
    update();
}

QString CCConnectedPill::label(bool connected)
{
    return connected ? QStringLiteral("Connected") : QStringLiteral("Reconnecting…");
}

QSize CCConnectedPill::size(bool connected)
{
    const QSizeF text = CCPaint::textSize(label(connected), connectedText(connected));
    return QSize(int(std::ceil(2 * kConnPadX + kDot + kDotGap + text.width())),
                 int(std::ceil(2 * kConnPadY + qMax(kDot, text.height()))));
}

void CCConnectedPill::paint(QPainter& painter, const QRectF& rect, bool connected)
{
    const QColor tone = connectedTone(connected);
    painter.save();
    paintToneBox(painter, rect, kConnRadius, AppColors::withOpacity(tone, 0.14), tone);
    const QRectF inner = rect.adjusted(kConnPadX, kConnPadY, -kConnPadX, -kConnPadY);
    // Centred on the text's height: in a box 30 high the inner centre is 15, and the dot spans
    // 11.5 to 18.5.
    const QRectF dot(inner.left(), inner.center().y() - kDot / 2, kDot, kDot);
    // Only a live link glows; a lost one shows a plain dot.
    if (connected) CCPaint::boxShadow(painter, dot, kDot / 2, AppColors::statusDotGlow(tone));
    // The border pen from paintToneBox is still set and would outline the dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone);
    painter.drawEllipse(dot);
    CCPaint::text(painter, inner.adjusted(kDot + kDotGap, 0, 0, 0), label(connected), connectedText(connected));
    painter.restore();
}

void CCConnectedPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_connected);
}
