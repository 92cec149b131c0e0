/*
 * The colour goes in through the palette's Window role, which auto-fill paints, and the page owns
 * the returned column.
 */
#include "pages/page_frame.h"

#include <QVBoxLayout>
#include <QWidget>

QVBoxLayout* pageColumn(QWidget* page, const QColor& base)
{
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, base);
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}
