#pragma once
// Plain text in one text style, wrapped to the width it gets, with the style's line-height ratio
// and an explicit direction (never Qt's guess from the first strong character). With a line limit
// the last line is cut with an ellipsis.
#include "theme/app_type.h"

#include <QWidget>

class TextBlock : public QWidget {
    Q_OBJECT
public:
    explicit TextBlock(const TextStyle& style, QWidget* parent = nullptr);

    // At most kMaxShown characters of the text are shown, then an ellipsis.
    static constexpr int kMaxShown = 4096;
    void setText(const QString& text);
    // What is shown.
    QString text() const { return m_text; }
    void setStyle(const TextStyle& style);
    const TextStyle& style() const { return m_style; }
    // The text's direction; the block also lays itself out from that side.
    void setDirection(Qt::LayoutDirection direction);
    Qt::LayoutDirection direction() const { return m_direction; }
    void setMaxLines(int lines);  // 0: no limit
    void setCentered(bool centered);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        qreal width;
    };
    QList<Line> lines(qreal width) const;
    QList<Line> layOut(qreal width) const;
    void changed();

    QString m_given;  // as set
    QString m_text;   // as shown
    TextStyle m_style;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    int m_maxLines = 0;
    bool m_centered = false;
    // The lines at the last few widths asked for: a layout asks a height for the same few widths
    // (the natural one, the one it gives, its minimum) each time it is laid out again, and laying a
    // text out shapes it anew.
    struct Laid {
        qreal width = -1;
        QList<Line> lines;
    };
    static constexpr int kWidthsKept = 4;
    mutable Laid m_laid[kWidthsKept];
    mutable int m_nextLaid = 0;
    mutable qreal m_natural = -1;  // the text's advance on one line; -1 until measured
};
