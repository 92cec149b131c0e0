#pragma once
// The busy overlay: the screen content with, while busy, a grey modal barrier over it that swallows
// every tap and holds a gold circular progress indicator.
#include <QColor>
#include <QWidget>

class QVariantAnimation;

class ProgressHUD : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);

    ProgressHUD(QWidget* child, bool inAsyncCall, qreal opacity = 0.3, QColor color = kGrey, QWidget* parent = nullptr);
    // Builds the overlay again with the busy flag switched.
    void setInAsyncCall(bool busy);
    bool inAsyncCall() const { return m_busy; }
    QWidget* child() const { return m_child; }
    QWidget* barrier() const;

    // The barrier and the indicator (at `turn`, 0..1 of a revolution) over `rect`.
    static void paintBarrier(QPainter& painter, const QRectF& rect, const QColor& color, qreal opacity, qreal turn);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Barrier;
    QWidget* m_child = nullptr;
    Barrier* m_barrier = nullptr;
    bool m_busy = false;
};
