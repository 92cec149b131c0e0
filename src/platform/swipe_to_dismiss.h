#pragma once
// Rows that can be swiped away. The threshold rule is a pair of free functions, so a list that
// paints its rows (a delegate) applies the same rule as the SwipeToDismissRow widget.
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

enum class SwipeDirection {
    EndToStart,   // from the trailing edge towards the leading one (leftwards left to right)
    StartToEnd,
    Both,
};

// Where a row is drawn for a horizontal drag of dx (positive: rightwards): dx itself in an allowed
// direction, 0 otherwise (a row does not follow a drag it cannot complete).
qreal swipeOffset(qreal dx, SwipeDirection allowed, Qt::LayoutDirection layout);
// Whether letting go after a drag of dx dismisses a row of that width: the allowed offset has
// reached threshold (a fraction of the width).
bool swipeDismisses(qreal dx, qreal width, SwipeDirection allowed, Qt::LayoutDirection layout,
                    qreal threshold = 0.4);

// A row whose content follows a horizontal drag over a background (e.g. a red "Delete" panel);
// let go past the threshold, the content slides out and onDismissed is called (the owner then
// removes the row); short of it, the content returns. Clicks that the content's own controls take
// never start a drag.
class SwipeToDismissRow : public QWidget {
    Q_OBJECT
public:
    SwipeToDismissRow(QWidget* content, QWidget* background, SwipeDirection direction,
                      QWidget* parent = nullptr);

    void setOnDismissed(std::function<void()> callback) { m_onDismissed = std::move(callback); }
    void setThreshold(qreal fraction) { m_threshold = fraction; }
    qreal offset() const { return m_offset; }
    bool isDismissed() const { return m_dismissed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setOffset(qreal offset);
    void settle(qreal target, bool dismissing);

    QWidget* m_content;
    QWidget* m_background;
    SwipeDirection m_direction;
    std::function<void()> m_onDismissed;
    qreal m_threshold = 0.4;
    qreal m_offset = 0;
    qreal m_pressX = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_dismissed = false;
    QPointer<QVariantAnimation> m_animation;
};
