/*
 * Turns one glyph into a QLabel by giving it the icon font's character, size and colour.
 */
#include "widgets/icon_label.h"

#include <QLabel>

QLabel* iconLabel(Icon icon, qreal size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(Icons::text(icon), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Icons::font(size));
    // HexArgb carries the colour's alpha into the style sheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}
