#pragma once
// Pieces the knowledge base's three screens share: their transparent scrolling column, the small
// letter-spaced section caption, and the rounded tile that shows a type's glyph on its tint.
#include "theme/icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class StyledLabel;

namespace KnowledgeParts {

// A frameless vertical scroll area over the page's own background; `column` receives its content's
// layout (margins and spacing are the caller's).
QScrollArea* scrollColumn(QWidget* parent, QVBoxLayout** column);
// A small bold letter-spaced caption (plain text: type names carry "&").
StyledLabel* sectionCaption(const QString& text, const QColor& color, QWidget* parent = nullptr);
// Paints a rounded tile with the glyph in `color` on a faint tint of it.
void paintTile(QPainter& painter, const QRectF& box, Icon icon, qreal glyphSize, const QColor& color);

} // namespace KnowledgeParts
