#pragma once
// The rounded container: a fill, a 1 px border, optional shadows and a faint sheen along the top
// edge; tappable when given an action.
#include "theme/app_colors.h"

#include <QAbstractButton>
#include <QMargins>
#include <functional>
#include <optional>

class CCPanel : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        QMargins padding{16, 16, 16, 16};
        qreal radius = 20;
        std::function<void()> onTap;  // absent: the panel does not react to taps
        std::optional<QColor> color;  // absent: AppColors::panel
        QColor borderColor = AppColors::hairline;
        QList<BoxShadow> shadows;
        bool sheen = true;
        bool clip = false;  // clip the content to the rounded shape
    };

    explicit CCPanel(QWidget* child, QWidget* parent = nullptr);
    CCPanel(QWidget* child, Options options, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    const Options& options() const { return m_options; }

    // Paints the panel's box (fill, border, sheen) in `rect`; shadows are drawn outside by an effect.
    static void paintBox(QPainter& painter, const QRectF& rect, const Options& options);
    static void paintSheen(QPainter& painter, const QRectF& rect, qreal radius);
    // The box and the sheen as a painted list draws them on every row: from a picture made once per
    // size (CCPaint::picture).
    static void paintRowBox(QPainter& painter, const QRectF& rect, const Options& options);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child = nullptr;
    Options m_options;
    class SheenLayer;
    SheenLayer* m_sheen = nullptr;
};
