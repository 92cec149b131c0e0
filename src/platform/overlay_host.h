#pragma once
// One overlay host per window: a transparent layer over the whole window that stays on top and
// holds the floating snack bar. The bar belongs to the window, not to the page that showed it, so
// it outlives that page.
//
// One bar at a time, replaced at once: showing a bar while another is on screen closes the
// current one with SnackBarClosedReason::Replaced (reported before the new bar appears) and shows
// the new one; there is no queue.
//
// A bar takes no click: what lies under it stays usable, so a bar over a button never eats the
// press meant for it. Only its action button takes clicks.
#include "platform/window_layer.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
class QVariantAnimation;

enum class SnackBarClosedReason {
    Timeout,    // its time ran out
    Action,     // its action was used
    Dismissed,  // hidden by a caller (hideCurrentSnackBar)
    Replaced,   // another bar took its place
};

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

struct SnackBar {
    QString text;                           // shown as plain text
    std::optional<SnackBarAction> action;
    int durationMs = 4000;                  // 0 or less: until closed
    QColor background = QColor(0x32, 0x32, 0x32);
    QColor textColor = QColor(0xF2, 0xF2, 0xF2);
    QColor actionColor;                     // invalid: the text colour
    QColor borderColor;                     // invalid: no border
    qreal radius = 4;
    // The part of the window the bar speaks of (a pane of a split window): while it is shown the bar
    // stands centred over it, not over the window's middle. None: the whole window.
    QPointer<QWidget> area;
    // Called once when the bar closes, for whatever reason (after the action's own callback).
    std::function<void(SnackBarClosedReason)> onClosed;
};

class SnackBarWidget;

class OverlayHost : public WindowLayer {
    Q_OBJECT
public:
    // The host of the widget's window (see WindowLayer::hostWindow), made on first use.
    static OverlayHost* of(QWidget* widget);

    void showSnackBar(SnackBar bar);
    // A page's bottom controls (the thread's composer, a form's save button, the compact shell's
    // bottom bar): while such a widget is shown, a bar that would cover the part of it in view
    // floats above its top edge instead, so it never covers what the operator types in or presses.
    // Several may be registered (a page over a shell); the bar rises above each one it would meet.
    // A widget leaves the list when it is destroyed or through releaseBottomWidget.
    void keepAboveBottomWidget(QWidget* widget);
    void releaseBottomWidget(QWidget* widget);
    // keepAboveBottomWidget on the host of widget's window, as soon as the widget is first shown
    // (a page builds its controls before it has a window) and again if it moves to another window.
    static void keepSnackBarsAbove(QWidget* widget);

    // Closes the current bar (reason Dismissed); nothing when there is none.
    void hideCurrentSnackBar();
    // The bar on screen (nullptr when none); for tests and for callers that check what shows.
    SnackBarWidget* currentSnackBar() const { return m_current; }

    // Multiplies every duration (the bars' and the animations'); tests shorten time with it.
    void setTimeScale(double scale) { m_timeScale = scale; }
    double timeScale() const { return m_timeScale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void windowResized() override;

private:
    explicit OverlayHost(QWidget* window);
    void close(SnackBarClosedReason reason);
    void place(SnackBarWidget* bar) const;
    void updateMask();
    void raiseLayer();
    int scaled(int ms) const;
    // Where a bar of this rectangle (at the window's bottom margin) ends after rising above the
    // bottom controls it would cover.
    int bottomEdge(const QRect& wanted) const;
    // The part of a registered widget inside the window's view (its ancestors clip it).
    QRect shownRect(const QWidget* widget) const;
    void placeAll();

    QPointer<SnackBarWidget> m_current;
    QList<QPointer<QWidget>> m_bottomWidgets;
    double m_timeScale = 1.0;
};

// One snack bar: the text, and the action button when there is one.
// The bar itself lets every click through; its action button stands on the window above the host
// (the host is transparent to the mouse), over the room the bar keeps for it.
class SnackBarWidget : public QWidget {
    Q_OBJECT
public:
    ~SnackBarWidget() override;
    QString text() const;
    QPushButton* actionButton() const { return m_action; }   // nullptr without an action
    const SnackBar& bar() const { return m_bar; }            // what it shows, tones included

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class OverlayHost;
    SnackBarWidget(const SnackBar& bar, OverlayHost* host);
    // Puts the action button over its room in the bar, at the bar's opacity.
    void placeAction(qreal opacity);

    SnackBar m_bar;
    QLabel* m_label = nullptr;
    QPointer<QPushButton> m_action;
    QGraphicsOpacityEffect* m_actionFade = nullptr;
    QTimer* m_timer = nullptr;
    QVariantAnimation* m_animation = nullptr;
    int m_offset = 0;   // how far below its place it is drawn while it slides
    bool m_closing = false;
};
