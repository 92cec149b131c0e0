/*
 * Builds shared page pieces without keeping state: a vertical scroll area whose layout the caller
 * fills, a caption label, and an icon tile drawn with the caller's painter.
 */
#include "pages/v2/knowledge_parts.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/styled_label.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace KnowledgeParts {

// Writes the content's layout to column unchecked, so it must not be null; the scroll area owns
// the content and its layout.
QScrollArea* scrollColumn(QWidget* parent, QVBoxLayout** column)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    *column = new QVBoxLayout(content);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on; the page paints its background
    return scroll;
}

StyledLabel* sectionCaption(const QString& text, const QColor& color, QWidget* parent)
{
    auto* caption = new StyledLabel(text, AppType::overline().withColor(color), parent);
    // Keeps markup-like text in a caption literal instead of letting the label detect rich text.
    caption->setTextFormat(Qt::PlainText);
    caption->setContentsMargins(4, 18, 4, 8);
    return caption;
}

void paintTile(QPainter& p, const QRectF& box, Icon icon, qreal glyphSize, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::withOpacity(color, 0.28), 1));
    p.setBrush(AppColors::withOpacity(color, 0.14));
    // The 1-wide pen straddles its path: a box from 0 to 40 is outlined from 0.5 to 39.5, so the
    // stroke stays inside.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    Icons::paint(p, box, icon, glyphSize, color);
    p.restore();
}

} // namespace KnowledgeParts
