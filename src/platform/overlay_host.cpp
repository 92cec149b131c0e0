/*
 * Shows snack bars at the bottom of a window on a layer that ignores the mouse and is masked to
 * the bars it holds. showSnackBar() closes the current bar as replaced, builds a SnackBarWidget
 * and starts its fade and timer; timeout, action, dismissal and replacement all end in close(),
 * which clears m_current before it runs a callback. place() works out a bar's geometry, with
 * bottomEdge() lifting it over registered bottom widgets, and updateMask() has to follow any
 * change of geometry or visibility, or the bar is clipped. Event filters on those widgets and
 * their ancestors call placeAll() when something moves.
 */
#include "platform/overlay_host.h"

#include "platform/motion.h"
#include "platform/plain_text.h"
#include "platform/surface.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;
// How far below its resting place, in pixels, a bar starts its entrance.
constexpr int kSlide = 12;
constexpr int kEnterMs = 250;
constexpr int kExitMs = 180;
constexpr int kActionEnd = 8;  // the action's inset from the bar's end

QString cssColor(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

// --- the bar ---------------------------------------------------------------------------------

SnackBarWidget::SnackBarWidget(const SnackBar& bar, OverlayHost* host) : QWidget(host), m_bar(bar)
{
    setObjectName(QStringLiteral("snackBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, m_bar.action ? kActionEnd : 16, 10);
    layout->setSpacing(8);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    // Markup in a message is shown as typed, not rendered.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(m_bar.text);
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(m_bar.textColor)));
    layout->addWidget(m_label, 1);

    if (m_bar.action) {
        // On the window, not in the bar: the host lets clicks through, the button must not.
        m_action = new QPushButton(host->parentWidget());
        m_action->setObjectName(QStringLiteral("snackBarAction"));
        m_action->setText(withoutMnemonic(m_bar.action->label));
        m_action->setCursor(Qt::PointingHandCursor);
        // A click on the action leaves the keyboard focus where it was.
        m_action->setFocusPolicy(Qt::NoFocus);
        const QColor color = m_bar.actionColor.isValid() ? m_bar.actionColor : m_bar.textColor;
        m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                               " padding: 6px 8px; font-weight: 600; }")
                                    .arg(cssColor(color)));
        // No layout manages the button, so its size is fixed here. The spacer below reserves that
        // width to keep the label from running underneath, and placeAction() lays the button over
        // the gap with the same kActionEnd inset as the margin.
        m_action->setFixedSize(m_action->sizeHint());
        m_action->hide();
        layout->addSpacing(m_action->width());
    }
    setAccessibleName(m_bar.text);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
}

// The button is the window's child, so it would outlive the bar if it were not deleted here.
SnackBarWidget::~SnackBarWidget() { delete m_action.data(); }

void SnackBarWidget::placeAction(qreal opacity)
{
    if (!m_action) return;
    const QRect bar = geometry();
    // QRect::right() is the last pixel inside, hence the + 1. A bar at x 100 and 400 wide with a
    // 60 wide button gives 499 + 1 - 8 - 60 = 432; right to left it is 108.
    const int x = layoutDirection() == Qt::RightToLeft ? bar.left() + kActionEnd : bar.right() + 1 - kActionEnd - m_action->width();
    // The bar's geometry is in the host's coordinates, the button's in the window's.
    m_action->move(parentWidget()->mapTo(m_action->parentWidget(), QPoint(x, bar.center().y() - m_action->height() / 2)));
    if (opacity >= 1) {
        // Taking the effect off deletes it, so the pointer is cleared right after and a later fade
        // makes a new one.
        if (m_actionFade) m_action->setGraphicsEffect(nullptr);
        m_actionFade = nullptr;
    } else {
        if (!m_actionFade) {
            m_actionFade = new QGraphicsOpacityEffect(m_action);
            m_action->setGraphicsEffect(m_actionFade);
        }
        m_actionFade->setOpacity(opacity);
    }
    // isHidden() tells only whether the widget itself was hidden, so a window that is not on
    // screen does not count against the button. The first place() of a new bar runs before its
    // show(), which keeps the button hidden until updateMask().
    const bool shown = !isHidden() && !parentWidget()->isHidden();
    m_action->setVisible(shown);
    if (shown) m_action->raise();
}

QString SnackBarWidget::text() const { return m_label->text(); }

void SnackBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSurface(painter, rect(), SurfaceStyle{m_bar.background, m_bar.borderColor, m_bar.radius, false});
}

// --- the host --------------------------------------------------------------------------------

OverlayHost* OverlayHost::of(QWidget* widget)
{
    QWidget* window = WindowLayer::hostWindow(widget);
    if (!window) return nullptr;
    // One host per window: it is the window's direct child, made on first need and found again
    // here.
    if (auto* host = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new OverlayHost(window);
}

OverlayHost::OverlayHost(QWidget* window) : WindowLayer(window)
{
    setObjectName(QStringLiteral("overlayHost"));
    // The bars are drawn here and take no click; their action buttons stand on the window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // updateMask() shows the host once there is a bar to draw.
    hide();
}

namespace {
// Registers a widget with its window's host when it is first shown, and again in another window.
class BottomWidgetWatch : public QObject {
public:
    explicit BottomWidgetWatch(QWidget* widget) : QObject(widget), m_widget(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Show) {
            // This runs at every show; keepAboveBottomWidget() ignores a widget it already knows.
            if (OverlayHost* host = OverlayHost::of(m_widget)) host->keepAboveBottomWidget(m_widget);
        }
        return false;
    }

private:
    QWidget* m_widget;
};
}  // namespace

void OverlayHost::keepSnackBarsAbove(QWidget* widget)
{
    // Once per widget (the watch has no meta-object of its own for findChild to tell it by).
    static const char* const watched = "ccSnackBarsAbove";
    if (!widget || widget->property(watched).toBool()) return;
    widget->setProperty(watched, true);
    new BottomWidgetWatch(widget);
    // A widget already on screen sends no Show event now, so it is registered at once.
    if (widget->isVisible())
        if (OverlayHost* host = OverlayHost::of(widget)) host->keepAboveBottomWidget(widget);
}

void OverlayHost::keepAboveBottomWidget(QWidget* widget)
{
    if (!widget) return;
    for (const QPointer<QWidget>& known : m_bottomWidgets)
        if (known == widget) return;
    m_bottomWidgets.append(widget);
    // Its ancestors too: a save button at the end of a scrolled form moves with its column.
    for (QWidget* w = widget; w && w != parentWidget(); w = w->parentWidget()) w->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this] {
        // The QPointers to a widget are already null when destroyed is emitted, so removing the
        // null entries removes this widget.
        m_bottomWidgets.removeAll(nullptr);
        placeAll();
    });
    placeAll();
}

void OverlayHost::releaseBottomWidget(QWidget* widget)
{
    if (!widget) return;
    // The ancestors keep their filter, since another registered widget may stand inside the same
    // ones.
    widget->removeEventFilter(this);
    m_bottomWidgets.removeAll(widget);
    placeAll();
}

// Clips the widget by each of its ancestors, so a button scrolled out of its viewport gives an
// empty rectangle and does not lift the bar. The result is in window coordinates, which callers
// compare with the host's own, so the host must start at the window's top left corner.
QRect OverlayHost::shownRect(const QWidget* widget) const
{
    QWidget* window = parentWidget();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return shown & window->rect();
}

int OverlayHost::bottomEdge(const QRect& wanted) const
{
    // Rise above each shown bottom control the bar would cover, until it covers none.
    QRect bar = wanted;
    // Moving up over one control can bring the bar onto another that was already checked, so the
    // list is gone through again until a pass moves nothing. It ends because each move only goes
    // upwards, clear of the control just passed.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QPointer<QWidget>& widget : m_bottomWidgets) {
            // Passes over widgets that are deleted, hidden or now in another window.
            if (!widget || !widget->isVisible() || widget->window() != window()) continue;
            const QRect control = shownRect(widget);
            if (control.isEmpty() || !bar.intersects(control)) continue;
            // Leaves kMargin / 2 free pixels: for a control whose top is 550 the bar's last row
            // becomes 541, with 542 to 549 empty between them.
            bar.moveBottom(control.top() - kMargin / 2 - 1);
            moved = true;
        }
    }
    return bar.bottom() + 1;
}

void OverlayHost::placeAll()
{
    // Takes in bars that are fading out as well as m_current, since they are still children.
    const auto bars = findChildren<SnackBarWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBarWidget* bar : bars) place(bar);
    updateMask();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parentWidget()) {
        // A registered bottom widget (or what holds it) moved, grew or was shown or hidden: the
        // bar follows it.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_current) placeAll();
            break;
        default: break;
        }
        return false;
    }
    // Whatever is added to the window later (a page, a barrier) stays below the snack bar.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // The host's own arrival is left out. A new action button is a child of the window too and
        // also passes here.
        if (static_cast<QChildEvent*>(event)->child() != this) raiseLayer();
    }
    return WindowLayer::eventFilter(watched, event);
}

void OverlayHost::windowResized() { placeAll(); }

// At least 1 ms, however small the scale: 250 at 0.001 rounds to 0 and becomes 1.
int OverlayHost::scaled(int ms) const { return qMax(1, qRound(ms * m_timeScale)); }

void OverlayHost::place(SnackBarWidget* bar) const
{
    QRect span = rect();
    // The bar is centred on its area while that is visible in this window, otherwise on the whole
    // host.
    if (const QWidget* area = bar->m_bar.area; area && area->isVisible() && area->window() == window()) {
        const QRect shown = shownRect(area);
        if (!shown.isEmpty()) span = QRect(shown.left(), 0, shown.width(), height());
    }
    // A span of 800 gives the full 640 with x 80 further in; a span of 400 gives 368 with x 16
    // further in.
    const int w = qMax(0, qMin(span.width() - 2 * kMargin, kMaxWidth));
    // The wrapped label makes the height depend on the width, so the width has to be settled
    // first.
    const int h = bar->layout()->hasHeightForWidth() ? bar->layout()->heightForWidth(w) : bar->sizeHint().height();
    const int x = span.left() + (span.width() - w) / 2;
    const int bottom = bottomEdge(QRect(x, height() - kMargin - h, w, h));
    // The slide offset is added after bottomEdge(), so the resting place does not shift during the
    // entrance. qMax keeps that place from rising above the top margin when controls push the bar
    // up.
    bar->setGeometry(x, qMax(kMargin, bottom - h) + bar->m_offset, w, h);
    const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
    bar->placeAction(fade ? fade->opacity() : 1.0);
}

void OverlayHost::raiseLayer()
{
    // The action buttons are siblings of the host, so raising the host covers them and they must
    // be raised after it.
    raise();
    const auto bars = findChildren<SnackBarWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBarWidget* bar : bars)
        if (bar->m_action && bar->m_action->isVisible()) bar->m_action->raise();
}

void OverlayHost::updateMask()
{
    // The host draws only where its bars are.
    QRegion region;
    const auto bars = findChildren<SnackBarWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBarWidget* bar : bars) {
        if (!bar->isHidden()) region += bar->geometry();
    }
    // Hiding the host does not hide the buttons, which belong to the window, so each is hidden as
    // well.
    if (region.isEmpty()) {
        hide();
        for (SnackBarWidget* bar : bars)
            if (bar->m_action) bar->m_action->hide();
        return;
    }
    setMask(region);
    show();
    // placeAction() keeps a button hidden while the host is hidden, so it has to run again after
    // show(); for the first bar this is what makes its button appear.
    for (SnackBarWidget* bar : bars) {
        const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
        bar->placeAction(fade ? fade->opacity() : 1.0);
    }
    raiseLayer();
}

void OverlayHost::showSnackBar(SnackBar wanted)
{
    close(SnackBarClosedReason::Replaced);

    auto* bar = new SnackBarWidget(wanted, this);
    m_current = bar;
    if (bar->m_action) {
        // The guard ignores a click on a bar that is gone or no longer current, such as one fading
        // out; the timer's handler does the same.
        connect(bar->m_action, &QPushButton::clicked, this, [this, guard = QPointer<SnackBarWidget>(bar)] {
            if (guard && guard == m_current) close(SnackBarClosedReason::Action);
        });
    }
    connect(bar->m_timer, &QTimer::timeout, this, [this, guard = QPointer<SnackBarWidget>(bar)] {
        if (guard && guard == m_current) close(SnackBarClosedReason::Timeout);
    });

    if (!Motion::reduced()) {
        auto* effect = new QGraphicsOpacityEffect(bar);
        effect->setOpacity(0);
        bar->setGraphicsEffect(effect);
        bar->m_offset = kSlide;
        bar->m_animation = new QVariantAnimation(bar);
        bar->m_animation->setStartValue(0.0);
        bar->m_animation->setEndValue(1.0);
        bar->m_animation->setDuration(scaled(kEnterMs));
        bar->m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(bar->m_animation, &QVariantAnimation::valueChanged, bar, [this, bar, effect](const QVariant& v) {
            effect->setOpacity(v.toReal());
            // Half way through, the offset is 6 of the 12 pixels. The mask has to be renewed at
            // each step, or the moving bar would be cut at its former outline.
            bar->m_offset = qRound((1 - v.toReal()) * kSlide);
            place(bar);
            updateMask();
        });
        connect(bar->m_animation, &QVariantAnimation::finished, bar, [bar] {
            // Without an effect the bar counts as fully opaque in place(). A closing bar keeps it,
            // because the exit fade is using it.
            if (!bar->m_closing) bar->setGraphicsEffect(nullptr);
        });
    }
    // Placed before it is shown, so that it does not appear at a default position; updateMask()
    // comes after show() because it skips hidden bars.
    place(bar);
    bar->show();
    updateMask();
    if (bar->m_animation) bar->m_animation->start();
    // With a duration of 0 or less the bar stays until it is replaced, dismissed or its action is
    // pressed.
    if (wanted.durationMs > 0) bar->m_timer->start(scaled(wanted.durationMs));
}

void OverlayHost::hideCurrentSnackBar() { close(SnackBarClosedReason::Dismissed); }

void OverlayHost::close(SnackBarClosedReason reason)
{
    SnackBarWidget* bar = m_current;
    if (!bar) return;
    // Detached first: the action's callback may show the next bar, which must not replace this one.
    m_current = nullptr;
    bar->m_closing = true;
    bar->m_timer->stop();
    // Copied, so that the onClosed call at the end does not depend on a bar already due for
    // deletion.
    const SnackBar wanted = bar->m_bar;
    if (reason == SnackBarClosedReason::Action && wanted.action && wanted.action->onPressed) wanted.action->onPressed();

    if (reason == SnackBarClosedReason::Replaced || Motion::reduced()) {
        // A replaced bar goes at once to make room for the next. deleteLater() leaves it a child
        // of the host for now, so it must be hidden for updateMask() to leave it out.
        bar->hide();
        if (bar->m_action) bar->m_action->hide();
        bar->deleteLater();
        updateMask();
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(bar);
            bar->setGraphicsEffect(effect);
        }
        // Otherwise the entrance and the exit would both write to the same effect.
        if (bar->m_animation) bar->m_animation->stop();
        auto* exit = new QVariantAnimation(bar);
        // Starts from the present opacity, so a bar closed at 0.4 during its entrance fades from
        // there without a jump.
        exit->setStartValue(effect->opacity());
        exit->setEndValue(0.0);
        exit->setDuration(scaled(kExitMs));
        if (bar->m_action) bar->m_action->setEnabled(false);  // a closing bar's action does nothing
        connect(exit, &QVariantAnimation::valueChanged, bar, [bar, effect](const QVariant& v) {
            effect->setOpacity(v.toReal());
            bar->placeAction(v.toReal());
        });
        connect(exit, &QVariantAnimation::finished, this, [this, bar] {
            bar->hide();
            if (bar->m_action) bar->m_action->hide();
            bar->deleteLater();
            updateMask();
        });
        exit->start();
    }
    // Runs once the exit has started, not when it ends, so the bar may still be fading on screen.
    if (wanted.onClosed) wanted.onClosed(reason);
}
