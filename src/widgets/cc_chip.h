#pragma once
// Chips: small rounded labels that choose or filter, and the tinted label chips of the recipient
// and member strips. Two looks:
//  - Tint: chosen, filled with the colour at 14 % with a border and a semi-bold label in it; resting,
//    cream with a hairline border and the resting label colour (the form's choice chips, the
//    preset and sort chips).
//  - Solid: chosen, a gold gradient with white bold text and the selection glow; resting, cream with
//    a hairline border (the recurrence and week-day chips).
// The page holds the choice: a tap only calls onTap. A chip without onTap is a plain label. The
// change of look runs over 180 ms (at once under reduced motion).
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_shadow_layer.h"

#include <QAbstractButton>
#include <QRectF>
#include <functional>
#include <optional>

class CCTween;

class CCChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Tint, Solid };

    struct Options {
        QString label;                          // plain text; its own script sets its direction
        bool selected = false;
        Look look = Look::Tint;
        QColor color = AppColors::gold;         // the chosen tone (Tint)
        QColor restingText = AppColors::ink;    // the label while not chosen
        std::optional<Icon> icon;               // before the label
        bool mono = false;                      // the label in the monospace face
        bool square = false;                    // a square chip (week days): as wide as high
        bool expand = false;                    // takes the width its layout gives (equal-width rows)
        std::function<void()> onTap;
        std::function<void()> onRemove;         // with it, a cross at the end that calls it
        QColor removeColor;                     // the cross; invalid: the label's colour, softened
        bool leftToRight = false;               // laid out left to right whatever the label's script
    };

    // Where the parts stand in a chip's box.
    struct Layout {
        QRectF box;
        QRectF icon;
        QRectF label;
        QRectF remove;   // empty without onRemove
    };

    explicit CCChip(Options options, QWidget* parent = nullptr);
    const Options& options() const { return m_options; }
    void setOptions(Options options);
    qreal shownSelection() const;

    static constexpr qreal height = 34;
    static constexpr qreal radius = 12;
    static constexpr int durationMs = 180;
    static QSizeF sizeFor(const Options& options);
    // The label's face; a chosen chip's weight, which is the one a chip is sized by.
    static TextStyle labelStyle(const Options& options, bool chosen);
    // A chip's width for a label of this width (not for square chips).
    static qreal widthFor(const Options& options, qreal labelWidth);
    static Layout layout(const QSizeF& size, const Options& options);
    static void paint(QPainter& painter, const Layout& geometry, const Options& options, qreal selection,
                      bool hovered = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Only a solid chip glows; the layer is made when a chip first takes that look.
    void installGlow();

    Options m_options;
    CCTween* _selection;
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};
