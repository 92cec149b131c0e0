/*
 * Turns an Icon into something drawable. codePoint() and lucideName() are switches generated from
 * CC_ICON_TABLE, text() wraps the code point in a string, font() supplies the matching face, and
 * paint() joins the two on a caller's painter.
 */
#include "theme/icons.h"

#include "theme/app_type.h"
#include "theme/font_loader.h"

#include <QPainter>

char32_t Icons::codePoint(Icon icon)
{
    switch (icon) {
#define CC_ICON_CP(meaning, name, codepoint) \
    case Icon::meaning: return codepoint;
        CC_ICON_TABLE(CC_ICON_CP)
#undef CC_ICON_CP
    }
    // Reached only by a value cast from outside the enum, as the table makes a case for each
    // enumerator.
    return 0;
}

const char* Icons::lucideName(Icon icon)
{
    switch (icon) {
#define CC_ICON_NAME(meaning, name, codepoint) \
    case Icon::meaning: return name;
        CC_ICON_TABLE(CC_ICON_NAME)
#undef CC_ICON_NAME
    }
    return "";
}

QList<Icon> Icons::all()
{
    return {
#define CC_ICON_ALL(meaning, name, codepoint) Icon::meaning,
        CC_ICON_TABLE(CC_ICON_ALL)
#undef CC_ICON_ALL
    };
}

QString Icons::text(Icon icon)
{
    const char32_t cp = codePoint(icon);
    // The table's code points lie in the Basic Multilingual Plane, so the text is one QChar long.
    return QString::fromUcs4(&cp, 1);
}

QFont Icons::font(qreal pixelSize)
{
    QFont f(FontLoader::iconFamily());
    AppType::setPixelSizeF(f, pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);  // a missing glyph must not borrow a letter of another face
    return f;
}

void Icons::paint(QPainter& painter, const QRectF& rect, Icon icon, qreal pixelSize, const QColor& color)
{
    // Font and pen are changed below, so the caller's own are saved and put back.
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text(icon));
    painter.restore();
}
