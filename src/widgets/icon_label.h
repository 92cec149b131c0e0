#pragma once
// One glyph of the icon font as a label, centred, in a colour; for icons that sit in a layout
// beside text.
#include "theme/icons.h"

#include <QColor>
#include <QLabel>

QLabel* iconLabel(Icon icon, qreal size, const QColor& color, QWidget* parent = nullptr);
