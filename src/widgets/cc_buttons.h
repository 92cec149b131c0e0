#pragma once
// The gold buttons: the primary button, the floating action button and the compose bar that sums
// up a bulk selection. Each is built from its values and calls back only on a tap.
#include "theme/app_colors.h"
#include "theme/icons.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class CCShadowLayer;

// What the three buttons share: a callback run on a click, the ink feedback while hovered or
// pressed, and a shadow painted beyond their rectangle.
class CCGoldButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CCGoldButton(QWidget* parent = nullptr);

protected:
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // The rounded box (its radius is the tap target's too) and its shadow, or none.
    void setShadow(std::optional<BoxShadow> shadow, qreal radius);
    bool hovered() const;
    bool hitButton(const QPoint& pos) const override;

private:
    std::function<void()> m_action;
    std::optional<BoxShadow> m_shadow;
    qreal m_radius = 0;
    CCShadowLayer* m_layer = nullptr;
};

class CCPrimaryButton : public CCGoldButton {
    Q_OBJECT
public:
    struct Options {
        QString label;                    // the caption, also what is announced
        std::function<void()> onPressed;  // absent: the button is inactive
        bool trailingArrow = false;       // the forward glyph after the caption
        std::optional<Icon> icon;         // a glyph before the caption
        bool enabled = true;              // off: inactive even with an action
        qreal height = 52;
    };

    explicit CCPrimaryButton(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    bool isActive() const { return active(m_options); }

    static bool active(const Options& options) { return options.enabled && bool(options.onPressed); }
    static void paint(QPainter& painter, const QRectF& box, const Options& options, bool hovered = false,
                      bool pressed = false);
    static constexpr qreal radius = 16;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    mutable qreal m_labelWidth = -1;  // the caption's width, measured once per caption
};

class CCFab : public CCGoldButton {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onPressed;
        QString label;  // announced only, never drawn
    };

    explicit CCFab(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // Puts the button in its parent's bottom trailing corner: `side` in from the trailing edge, its
    // bottom edge on the line `bottom` (in the parent).
    void placeInCorner(int side, int bottom);

    static void paint(QPainter& painter, const QRectF& box, bool hovered = false, bool pressed = false);
    static constexpr qreal edge = 56;
    static constexpr qreal radius = 19;

    QSize sizeHint() const override { return {int(edge), int(edge)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
};

class CCComposeBar : public CCGoldButton {
    Q_OBJECT
public:
    struct Options {
        int contactCount = 0;
        int groupCount = 0;
        std::function<void()> onTap;
        QString label;  // the bar's title
    };

    explicit CCComposeBar(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);

    // The summary line: "1 contact · 3 groups", "12 contacts", or empty when nothing is chosen.
    static QString summary(int contactCount, int groupCount);
    static void paint(QPainter& painter, const QRectF& box, const Options& options, Qt::LayoutDirection direction,
                      bool hovered = false, bool pressed = false);
    static constexpr qreal radius = 18;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _sub() const { return summary(m_options.contactCount, m_options.groupCount); }

    Options m_options;
};
