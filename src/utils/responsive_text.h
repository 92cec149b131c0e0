#pragma once
// A line of text at a size scaled by the user's text-size setting.
#include "theme/app_type.h"

#include <QColor>
#include <QWidget>

class ResponsiveTextWidget : public QWidget {
    Q_OBJECT
public:
    ResponsiveTextWidget(QString text, qreal fontSize, QColor color, int fontWeight = 400, QWidget* parent = nullptr);

    // The user's text scale factor. Qt applies the desktop's scaling to the whole window already
    // (device pixel ratio), so no further factor is applied here.
    static qreal textScaleFactor() { return 1.0; }

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle style() const;
    QString m_text;
    qreal m_fontSize;
    QColor m_color;
    int m_weight;
};
