#pragma once
// The brand pair: CCBrandMark (the gold square with the brand glyph) and CCWordmark (the product's
// name in two tones).
#include <QWidget>

class CCBrandMark : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 11;  // whatever the size

    explicit CCBrandMark(qreal size = 40, QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& rect, bool withGlow = false);
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CCWordmark : public QWidget {
    Q_OBJECT
public:
    static inline const QString kName = QStringLiteral("Morvik");

    explicit CCWordmark(qreal fontSize = 19, QWidget* parent = nullptr);
    static QSize sizeFor(qreal fontSize);
    static void paint(QPainter& painter, const QRectF& rect, qreal fontSize);
    QSize sizeHint() const override { return sizeFor(m_fontSize); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_fontSize;
};
