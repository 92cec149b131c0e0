#pragma once
// A QLabel in one of the type scale's styles. It always shows plain text: several of its texts come
// from outside (instance ids, names), and none of ours needs markup.
#include "theme/app_type.h"

#include <QLabel>

class StyledLabel : public QLabel {
    Q_OBJECT
public:
    StyledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
    void setStyle(const TextStyle& style);
    const TextStyle& style() const { return m_style; }
    // One line, cut with an ellipsis where it does not fit (Qt::ElideNone: the label's own layout).
    void setElideMode(Qt::TextElideMode mode);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle m_style;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};
