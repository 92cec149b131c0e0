#pragma once
// One glyph of the icon font in a fixed square, in one colour: a status or empty-state icon beside
// or above text.
#include "theme/icons.h"

#include <QColor>
#include <QWidget>

class CCGlyph : public QWidget {
    Q_OBJECT
public:
    // The square is the glyph's size plus `margin` on each side.
    CCGlyph(Icon icon, qreal size, const QColor& color, QWidget* parent = nullptr, int margin = 2);
    void set(Icon icon, const QColor& color);
    Icon icon() const { return m_icon; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon m_icon;
    qreal m_size;
    QColor m_color;
};
