/*
 * Shows content in a panel that slides up over a barrier and answers through a future. present()
 * places, shows and animates the sheet; finish(), dismiss() and, if allowed, an outside click or
 * Esc all meet in closeWith(), which acts once. Both animations only change m_shown and call
 * place(), which works out the panel's geometry from it. The sheet deletes itself after closing,
 * so callers should keep the future, not the pointer.
 */
#include "platform/bottom_sheet.h"

#include "platform/motion.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kEnterMs = 250;
constexpr int kExitMs = 200;

// The panel: paints the surface and keeps clicks on it from reaching the barrier.
class SheetPanel : public QWidget {
public:
    SheetPanel(const SurfaceStyle& style, QWidget* parent) : QWidget(parent), m_style(style)
    {
        setObjectName(QStringLiteral("bottomSheetPanel"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintSurface(painter, rect(), m_style);
    }
    // An ignored mouse event would go on to the parent, the barrier, and could count there as a
    // click outside.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    SurfaceStyle m_style;
};
} // namespace

BottomSheet::BottomSheet(QWidget* anchor, QWidget* content, const SheetOptions& options)
    : ModalBarrier(anchor, options.barrierColor), m_options(options)
{
    setObjectName(QStringLiteral("bottomSheet"));
    m_panel = new SheetPanel(options.surface, this);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
    connect(this, &ModalBarrier::outsideClicked, this, &BottomSheet::outside);
    connect(this, &ModalBarrier::escapePressed, this, &BottomSheet::outside);
    hide();
}

// Covers a sheet destroyed without being closed, for example together with its parent: whoever
// waits on the future gets an answer.
BottomSheet::~BottomSheet() { m_result.resolve(std::nullopt); }

BottomSheet* BottomSheet::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<BottomSheet*>(const_cast<QWidget*>(w))) return sheet;
    }
    return nullptr;
}

QFuture<std::optional<QVariant>> BottomSheet::present()
{
    // With reduced motion the panel is placed fully risen and no animation is made.
    m_shown = Motion::reduced() ? 1 : 0;
    place();
    show();
    // Keys go to the sheet's first focusable control, or to the sheet itself (for Esc).
    QWidget* focus = this;
    const auto children = m_panel->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled()) {
            focus = child;
            break;
        }
    }
    // Focus is set after show(), when the controls are visible and can take it.
    focus->setFocus(Qt::OtherFocusReason);
    if (!Motion::reduced()) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(kEnterMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shown = v.toReal();
            place();
        });
        m_animation->start();
    }
    return m_result.future();
}

// Centres the panel and lets the part given by m_shown rise above the bottom edge. In a host of
// 1000 by 800 with a maxWidth of 640, the panel is 640 wide at x 180 and at most 800 * 9 / 16 =
// 450 high. At a height of 400 and m_shown 0.5 its top is at 600, so the lower half is still below
// the window.
void BottomSheet::place()
{
    const int w = qMin(width(), m_options.maxWidth);
    QLayout* layout = m_panel->layout();
    int h = layout->hasHeightForWidth() ? layout->heightForWidth(w) : layout->sizeHint().height();
    h = qMin(h, height() * 9 / 16);
    m_panel->setGeometry((width() - w) / 2, height() - qRound(h * m_shown), w, h);
}

void BottomSheet::windowResized() { place(); }

void BottomSheet::outside()
{
    if (m_options.dismissible) dismiss();
}

// Even an invalid QVariant given here arrives as a value; only dismissal gives an empty optional.
void BottomSheet::finish(const QVariant& value) { closeWith(value); }

void BottomSheet::dismiss() { closeWith(std::nullopt); }

void BottomSheet::closeWith(std::optional<QVariant> value)
{
    // The first close decides the result; a second click or a finish() during the exit animation
    // is ignored.
    if (m_closing) return;
    m_closing = true;
    // An entry still running would go on writing m_shown against the exit animation.
    if (m_animation) m_animation->stop();
    // While it slides out, the sheet no longer takes mouse clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (Motion::reduced() || !isVisible()) {
        hide();
        deleteLater();
    } else {
        auto* exit = new QVariantAnimation(this);
        // Starts from the height reached so far, so a sheet closed halfway through its entry does
        // not jump up first.
        exit->setStartValue(m_shown);
        exit->setEndValue(0.0);
        exit->setDuration(kExitMs);
        connect(exit, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shown = v.toReal();
            place();
        });
        connect(exit, &QVariantAnimation::finished, this, [this] {
            hide();
            deleteLater();
        });
        exit->start();
    }
    // The result is given at once, without waiting for the exit animation, so the caller may go on
    // while the panel is still sliding out.
    m_result.resolve(std::move(value));
}
