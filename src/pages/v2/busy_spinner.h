#pragma once
// A small circular spinner: an arc that turns while shown (still when motion is reduced).
#include <QColor>
#include <QWidget>

class QTimer;

class BusySpinner : public QWidget {
    Q_OBJECT
public:
    BusySpinner(int diameter, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // Paints the spinner's arc into rect at the given turn (degrees).
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color, qreal angle);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
    qreal m_angle = 0;
    QTimer* m_timer;
};
