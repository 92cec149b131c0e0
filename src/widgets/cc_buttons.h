#pragma once
// The gold buttons: the primary button, the floating action button and the compose bar that sums
// up a bulk selection. Each is built from its values and calls back only on a tap.
#include "theme/icons.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class CCShadowEffect;

// What the three buttons share: a callback run on a click, the ink feedback while hovered or
// pressed, and shadows painted beyond their rectangle.
class CCGoldButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CCGoldButton(QWidget* parent = nullptr);

protected:
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void setShadowReach(const QMarginsF& reach);
    virtual void paintShadows(QPainter& painter) = 0;
    bool hovered() const;

private:
    std::function<void()> m_action;
    CCShadowEffect* m_shadow = nullptr;
};

class CCPrimaryButton : public CCGoldButton {
    Q_OBJECT
public:
    struct Params {
        QString label;                    // the caption, also what is announced
        std::function<void()> onPressed;  // absent: the button is inactive
        bool trailingArrow = false;       // the forward glyph after the caption
        std::optional<Icon> icon;         // a glyph before the caption
        bool enabled = true;              // off: inactive even with an action
        qreal height = 52;
    };

    explicit CCPrimaryButton(Params params, QWidget* parent = nullptr);

    const Params& params() const { return m_params; }
    void setParams(Params params);
    bool isActive() const { return active(m_params); }

    static bool active(const Params& params) { return params.enabled && bool(params.onPressed); }
    static void paint(QPainter& painter, const QRectF& box, const Params& params, bool hovered = false,
                      bool pressed = false);
    static constexpr qreal radius = 16;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void paintShadows(QPainter& painter) override;

private:
    Params m_params;
};

class CCFab : public CCGoldButton {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onPressed;
        QString label;  // announced only, never drawn
    };

    explicit CCFab(Params params, QWidget* parent = nullptr);

    const Params& params() const { return m_params; }
    void setParams(Params params);

    static void paint(QPainter& painter, const QRectF& box, bool hovered = false, bool pressed = false);
    static constexpr qreal edge = 56;
    static constexpr qreal radius = 19;

    QSize sizeHint() const override { return {int(edge), int(edge)}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void paintShadows(QPainter& painter) override;

private:
    Params m_params;
};

class CCComposeBar : public CCGoldButton {
    Q_OBJECT
public:
    struct Params {
        int contactCount = 0;
        int groupCount = 0;
        std::function<void()> onTap;
        QString label;  // the bar's title
    };

    explicit CCComposeBar(Params params, QWidget* parent = nullptr);

    const Params& params() const { return m_params; }
    void setParams(Params params);

    // The summary line: "1 contact · 3 groups", "12 contacts", or empty when nothing is chosen.
    static QString summary(int contactCount, int groupCount);
    static void paint(QPainter& painter, const QRectF& box, const Params& params, Qt::LayoutDirection direction,
                      bool hovered = false, bool pressed = false);
    static constexpr qreal radius = 18;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void paintShadows(QPainter& painter) override;

private:
    QString _sub() const { return summary(m_params.contactCount, m_params.groupCount); }

    Params m_params;
};
