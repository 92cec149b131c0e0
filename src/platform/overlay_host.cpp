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
constexpr int kSlide = 12;
constexpr int kEnterMs = 250;
constexpr int kExitMs = 180;

QString cssColor(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

// --- the bar ---------------------------------------------------------------------------------

SnackBarWidget::SnackBarWidget(const SnackBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setObjectName(QStringLiteral("snackBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, m_bar.action ? 8 : 16, 10);
    layout->setSpacing(8);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(m_bar.text);
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(m_bar.textColor)));
    layout->addWidget(m_label, 1);

    if (m_bar.action) {
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("snackBarAction"));
        m_action->setText(withoutMnemonic(m_bar.action->label));
        m_action->setCursor(Qt::PointingHandCursor);
        const QColor color = m_bar.actionColor.isValid() ? m_bar.actionColor : m_bar.textColor;
        m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                               " padding: 6px 8px; font-weight: 600; }")
                                    .arg(cssColor(color)));
        layout->addWidget(m_action, 0, Qt::AlignVCenter);
    }
    setAccessibleName(m_bar.text);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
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
    if (auto* host = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new OverlayHost(window);
}

OverlayHost::OverlayHost(QWidget* window) : WindowLayer(window)
{
    setObjectName(QStringLiteral("overlayHost"));
    hide();
}

void OverlayHost::keepAboveBottomWidget(QWidget* widget)
{
    if (!widget) return;
    for (const QPointer<QWidget>& known : m_bottomWidgets)
        if (known == widget) return;
    m_bottomWidgets.append(widget);
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this] {
        m_bottomWidgets.removeAll(nullptr);
        placeAll();
    });
    placeAll();
}

void OverlayHost::releaseBottomWidget(QWidget* widget)
{
    if (!widget) return;
    widget->removeEventFilter(this);
    m_bottomWidgets.removeAll(widget);
    placeAll();
}

int OverlayHost::bottomEdge() const
{
    int edge = height() - kMargin;
    for (const QPointer<QWidget>& widget : m_bottomWidgets) {
        if (!widget || !widget->isVisible() || widget->window() != window()) continue;
        edge = qMin(edge, widget->mapTo(window(), QPoint(0, 0)).y() - kMargin / 2);
    }
    return edge;
}

void OverlayHost::placeAll()
{
    const auto bars = findChildren<SnackBarWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBarWidget* bar : bars) place(bar);
    updateMask();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parentWidget()) {
        // A registered bottom widget moved, grew or was shown or hidden: the bar follows it.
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
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded
        && static_cast<QChildEvent*>(event)->child() != this) {
        raise();
    }
    return WindowLayer::eventFilter(watched, event);
}

void OverlayHost::windowResized() { placeAll(); }

int OverlayHost::scaled(int ms) const { return qMax(1, qRound(ms * m_timeScale)); }

void OverlayHost::place(SnackBarWidget* bar) const
{
    const int w = qMax(0, qMin(width() - 2 * kMargin, kMaxWidth));
    const int h = bar->layout()->hasHeightForWidth() ? bar->layout()->heightForWidth(w) : bar->sizeHint().height();
    bar->setGeometry((width() - w) / 2, qMax(kMargin, bottomEdge() - h) + bar->m_offset, w, h);
}

void OverlayHost::updateMask()
{
    // Only the bars take clicks; the rest of the window stays usable through the host.
    QRegion region;
    const auto bars = findChildren<SnackBarWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBarWidget* bar : bars) {
        if (!bar->isHidden()) region += bar->geometry();
    }
    if (region.isEmpty()) {
        hide();
        return;
    }
    setMask(region);
    raise();
    show();
}

void OverlayHost::showSnackBar(SnackBar wanted)
{
    close(SnackBarClosedReason::Replaced);

    auto* bar = new SnackBarWidget(wanted, this);
    m_current = bar;
    if (bar->m_action) {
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
            bar->m_offset = qRound((1 - v.toReal()) * kSlide);
            place(bar);
            updateMask();
        });
        connect(bar->m_animation, &QVariantAnimation::finished, bar, [bar] {
            if (!bar->m_closing) bar->setGraphicsEffect(nullptr);
        });
    }
    place(bar);
    bar->show();
    updateMask();
    if (bar->m_animation) bar->m_animation->start();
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
    const SnackBar wanted = bar->m_bar;
    if (reason == SnackBarClosedReason::Action && wanted.action && wanted.action->onPressed) wanted.action->onPressed();

    if (reason == SnackBarClosedReason::Replaced || Motion::reduced()) {
        bar->hide();
        bar->deleteLater();
        updateMask();
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(bar);
            bar->setGraphicsEffect(effect);
        }
        if (bar->m_animation) bar->m_animation->stop();
        auto* exit = new QVariantAnimation(bar);
        exit->setStartValue(effect->opacity());
        exit->setEndValue(0.0);
        exit->setDuration(scaled(kExitMs));
        connect(exit, &QVariantAnimation::valueChanged, bar, [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
        connect(exit, &QVariantAnimation::finished, this, [this, bar] {
            bar->hide();
            bar->deleteLater();
            updateMask();
        });
        exit->start();
    }
    if (wanted.onClosed) wanted.onClosed(reason);
}
