#pragma once
// The page background: a radial paper-to-cream gradient from the top centre under a faint grid, with
// the page content filling it.
#include <QLineF>
#include <QList>
#include <QWidget>

// The grid over the page gradient: lines every 26 px, both edges included.
class GridPainter {
public:
    static constexpr qreal kStep = 26;
    static QList<QLineF> lines(const QSizeF& size);
    static void paint(QPainter& painter, const QSizeF& size);
};

class CommandCenterBackground : public QWidget {
    Q_OBJECT
public:
    explicit CommandCenterBackground(QWidget* child = nullptr, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }

    // Paints the background of a page standing at `rect`. Where it lands on whole device pixels, from
    // the third time on at one size it is copied from a picture kept for that size (a few sizes are
    // kept), one rectangle of what is to be painted at a time: every translucent control over the
    // page repaints the page under it, and copying costs a fraction of drawing the gradient and grid.
    static void paint(QPainter& painter, const QRectF& rect);
    // The kept pictures, and forgetting them (tests).
    static int keptCount();
    static void forgetKept();
    // The page background that `widget` stands on: its nearest ancestor of this kind, or null.
    static CommandCenterBackground* of(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child = nullptr;
};
