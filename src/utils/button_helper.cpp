/*
 * Draws and sizes a fixed-label button from one set of measurements. sizeFor() adds padding,
 * glyph, gap and label; paint() takes the padding off again to place the row, so the two must
 * change together. imgButton() builds the widget and ties a callback to its click.
 */
#include "utils/button_helper.h"

#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/box_shadow_effect.h"
#include "widgets/cc_paint.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kPad = 20, kRadius = 12, kGlyph = 21, kGap = 8, kLabelSize = 16;
TextStyle labelStyle() { return AppType::body().withSize(kLabelSize).withColor(Qt::white); }
} // namespace

ExportButton::ExportButton(QWidget* parent) : QAbstractButton(parent)
{
    // Painting uses kLabel directly; the text set here is what the base class knows the button by.
    setText(kLabel);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The shadow gets the same corner radius as the painted shape. The widget owns the effect.
    setGraphicsEffect(new BoxShadowEffect({BoxShadow{QColor::fromRgba(0x33000000), 4, 0, {0, 2}}}, kRadius, this));
}

QSize ExportButton::sizeFor()
{
    // With a label 130 wide and 19 high the size is 40 + 21 + 8 + 130 = 199 by 40 + 21 = 61.
    const QSizeF label = CCPaint::textSize(kLabel, labelStyle());
    return QSize(int(std::ceil(2 * kPad + kGlyph + kGap + label.width())),
                 int(std::ceil(2 * kPad + qMax(kGlyph, label.height()))));
}

void ExportButton::paint(QPainter& painter, const QRectF& rect, bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pressed ? kRed.darker(115) : kRed);
    painter.drawRoundedRect(rect, kRadius, kRadius);
    painter.restore();
    // The row is only as wide as its content, centred in the button.
    const QSizeF content = QSizeF(sizeFor()) - QSizeF(2 * kPad, 2 * kPad);
    // In a rect 199 wide starting at 0, the content is 159 wide and the row starts at 99.5 - 79.5
    // = 20.
    const QRectF row(rect.center().x() - content.width() / 2, rect.top() + kPad, content.width(),
                     rect.height() - 2 * kPad);
    Icons::paint(painter, QRectF(row.left(), row.top(), kGlyph, row.height()), Icon::download, kGlyph, Qt::white);
    CCPaint::text(painter, row.adjusted(kGlyph + kGap, 0, 0, 0), kLabel, labelStyle());
}

void ExportButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), isDown());
}

ExportButton* HelperUtils::imgButton(std::function<void()> onPressed, QWidget* parent)
{
    auto* button = new ExportButton(parent);
    // The button is also the context object, so the connection ends with it.
    QObject::connect(button, &QAbstractButton::clicked, button, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function would throw.
        if (onPressed) onPressed();
    });
    return button;
}
