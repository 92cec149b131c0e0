/*
 * Draws a pushed screen's top bar and the round glyph buttons it uses. One row holds the back
 * button, the title and the actions added later. The button paints its own states, and the back
 * button's click is passed on to the navigator found for the bar.
 */
#include "widgets/flat_top_bar.h"

#include "platform/navigator.h"
#include "theme/app_colors.h"
#include "theme/icons.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>

GlyphButton::GlyphButton(Icon icon, qreal glyphSize, const QColor& color, int edge, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_glyphSize(glyphSize), m_color(color), m_edge(edge)
{
    setFixedSize(edge, edge);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, where it shows its ring; a click leaves the keys where they were.
    setFocusPolicy(Qt::TabFocus);
}

void GlyphButton::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

// Layers go from back to front: disc, hover or press splash, focus ring, glyph. A disabled button
// gets no splash.
void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_fill.isValid()) {
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(m_fill);
        // The half-pixel inset keeps the 1 px outline inside the widget: at edge 40 the ellipse
        // runs from 0.5 to 39.5.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (isEnabled() && (underMouse() || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::goldSplash);
        p.drawEllipse(QRectF(rect()));
    }
    if (hasFocus()) {
        // Space presses a focused button: the operator sees which one.
        p.setPen(QPen(AppColors::gold, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // An inactive button shows a muted glyph.
    Icons::paint(p, QRectF(rect()), m_icon, m_glyphSize, isEnabled() ? m_color : AppColors::faint);
}

FlatTopBar::FlatTopBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    m_back = new GlyphButton(Icon::back, 21, AppColors::ink, 40, this);
    m_back->setAccessibleName(tr("Back"));
    m_back->setToolTip(tr("Back"));
    row->addWidget(m_back);
    m_title = new StyledLabel(title, AppType::displayMd().withColor(AppColors::ink), this);
    m_title->setVisible(!title.isEmpty());
    row->addWidget(m_title, 1);
    // A hidden title gets no room in the row, so this stretch takes over its factor of 1 and keeps
    // the arrow and the actions at opposite ends.
    row->addStretch(title.isEmpty() ? 1 : 0);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click; without a navigator nothing happens.
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
}

QString FlatTopBar::title() const { return m_title->text(); }

void FlatTopBar::addTrailing(QWidget* action)
{
    action->setParent(this);
    // The cast holds because the constructor installed a QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->addWidget(action);
}

void FlatTopBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::cream);
}
