#pragma once
// The flat top bar of a pushed screen: the cream colour, no elevation, a back arrow in ink that
// pops the screen's route, and an optional title in the serif style.
#include <QAbstractButton>
#include <QWidget>

#include "theme/icons.h"

class StyledLabel;

// A round tap area with one glyph of the icon font.
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(Icon icon, qreal glyphSize, const QColor& color, int edge, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_edge, m_edge}; }
    // A filled disc with a hairline ring behind the glyph (a pager's round buttons); none by default.
    void setFill(const QColor& fill);
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Icon m_icon;
    qreal m_glyphSize;
    QColor m_color;
    QColor m_fill;
    int m_edge;
};

class FlatTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    // An empty title leaves only the back arrow.
    explicit FlatTopBar(const QString& title = {}, QWidget* parent = nullptr);
    QAbstractButton* backButton() const { return m_back; }
    QString title() const;
    // Puts an action (a glyph button, say) at the bar's right end.
    void addTrailing(QWidget* action);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GlyphButton* m_back = nullptr;
    StyledLabel* m_title = nullptr;
};
