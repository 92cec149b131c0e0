#pragma once
// One overlay host per window: a transparent layer over the whole window that stays on top and
// holds the floating snack bar. The bar belongs to the window, not to the page that showed it, so
// it outlives that page.
//
// One bar at a time, replaced at once: showing a bar while another is on screen closes the
// current one with SnackBarClosedReason::Replaced (reported before the new bar appears) and shows
// the new one; there is no queue.
#include "platform/window_layer.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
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
    // A page's bottom controls (the thread's composer, the compact shell's bottom bar): while such
    // a widget is shown, bars float above its top edge, so they never cover the field the operator
    // types in. Several may be registered (a page over a shell); the highest shown one counts. A
    // widget leaves the list when it is destroyed or through releaseBottomWidget.
    void keepAboveBottomWidget(QWidget* widget);
    void releaseBottomWidget(QWidget* widget);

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
    int scaled(int ms) const;
    int bottomEdge() const;
    void placeAll();

    QPointer<SnackBarWidget> m_current;
    QList<QPointer<QWidget>> m_bottomWidgets;
    double m_timeScale = 1.0;
};

// One snack bar: the text, and the action button when there is one.
class SnackBarWidget : public QWidget {
    Q_OBJECT
public:
    QString text() const;
    QPushButton* actionButton() const { return m_action; }   // nullptr without an action
    const SnackBar& bar() const { return m_bar; }            // what it shows, tones included

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class OverlayHost;
    explicit SnackBarWidget(const SnackBar& bar, QWidget* parent);

    SnackBar m_bar;
    QLabel* m_label = nullptr;
    QPushButton* m_action = nullptr;
    QTimer* m_timer = nullptr;
    QVariantAnimation* m_animation = nullptr;
    int m_offset = 0;   // how far below its place it is drawn while it slides
    bool m_closing = false;
};
