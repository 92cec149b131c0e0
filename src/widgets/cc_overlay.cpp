/*
 * Builds a full-screen layer in which one frame carries the backdrop, the scrim and a column of
 * header, stepper, body and footer. The constructor makes the boxes once, and setOptions swaps the
 * caller's widgets in and out of them. The first show takes the backdrop and starts the entrance;
 * from then on the tween drives applyEntrance, which sets the frame's position and opacity. The
 * frame is in no layout, so applyEntrance must also run on every resize.
 */
#include "widgets/cc_overlay.h"

#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_tween.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The 38 x 38 close tile.
class CloseTile : public QAbstractButton {
public:
    explicit CloseTile(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(38, 38);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("closeButton"));
        // The tile shows only a glyph, so assistive tools need a name.
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(AppColors::panel);
        p.drawRoundedRect(box, 12, 12);
        Icons::paint(p, QRectF(rect()), Icon::close, 18, AppColors::ink);
    }
};

// The layer that carries the blurred backdrop, the scrim and the column.
class Frame : public QWidget {
public:
    Frame(QWidget* parent, const QImage& backdrop) : QWidget(parent), m_backdrop(backdrop) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CCOverlayScaffold::paintBackdrop(p, QRectF(rect()), m_backdrop);
    }

private:
    // Refers to the scaffold's own image, so a new snapshot needs only a repaint of the frame. The
    // scaffold must therefore outlive any painting done here.
    const QImage& m_backdrop;
};

QVBoxLayout* holderLayout(QWidget* box, const QMargins& margins)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

CCOverlayScaffold::CCOverlayScaffold(Options options, QWidget* parent)
    : QWidget(parent), _entrance(new CCTween(0, entranceMs, QEasingCurve(QEasingCurve::Linear), this))
{
    _frame = new Frame(this, _backdrop);
    auto* column = new QVBoxLayout(_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(sideMargin, 16, sideMargin, 0);
    header->setSpacing(12);
    _close = new CloseTile(_frame);
    connect(_close, &QAbstractButton::clicked, this, &CCOverlayScaffold::close);
    _title = new QLabel(_frame);
    _title->setObjectName(QStringLiteral("title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    // Cream, not ink: the title stands on the near-black scrim, where ink would not be readable.
    const TextStyle titleStyle = AppType::displayMd().withSize(18);
    _title->setFont(titleStyle.font());
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, AppColors::cream);
    _title->setPalette(palette);
    header->addWidget(_close, 0, Qt::AlignVCenter);
    header->addWidget(_title, 1, Qt::AlignVCenter);
    column->addLayout(header);

    _stepperBox = new QWidget(_frame);
    holderLayout(_stepperBox, {16, 16, 16, 0});
    column->addWidget(_stepperBox);
    _bodyBox = new QWidget(_frame);
    holderLayout(_bodyBox, {0, 0, 0, 0});
    // The body alone stretches and takes all the height the other rows leave.
    column->addWidget(_bodyBox, 1);
    _footerBox = new QWidget(_frame);
    holderLayout(_footerBox, {16, 12, 16, 22});
    column->addWidget(_footerBox);
    // The task's main action: snack bars stand above it.
    OverlayHost::keepSnackBarsAbove(_footerBox);

    connect(_entrance, &CCTween::changed, this, &CCOverlayScaffold::applyEntrance);
    // applyEntrance removes the opacity effect only when the tween has stopped, so it must run at
    // the end as well as on each change.
    connect(_entrance, &CCTween::settled, this, &CCOverlayScaffold::applyEntrance);
    // Comes last because it fills the title and the boxes made above.
    setOptions(std::move(options));
}

void CCOverlayScaffold::setOptions(Options options)
{
    m_options = std::move(options);
    _title->setText(m_options.title);
    place(static_cast<QVBoxLayout*>(_stepperBox->layout()), _stepper, m_options.stepper);
    place(static_cast<QVBoxLayout*>(_bodyBox->layout()), _body, m_options.body);
    place(static_cast<QVBoxLayout*>(_footerBox->layout()), _footer, m_options.footer);
    // An empty box is hidden because its margins would still take up space: 16 pixels for the
    // stepper, 34 for the footer.
    _stepperBox->setVisible(m_options.stepper != nullptr);
    _footerBox->setVisible(m_options.footer != nullptr);
}

void CCOverlayScaffold::place(QVBoxLayout* holder, QPointer<QWidget>& slot, QWidget* widget)
{
    // Passing the same widget again leaves it untouched, so new options with an unchanged body do
    // not disturb it.
    if (slot == widget) return;
    if (slot) {
        // The old widget leaves the layout but stays a child of the box, which is how the scaffold
        // still owns it and why it has to be hidden.
        holder->removeWidget(slot);
        slot->hide();
    }
    slot = widget;
    if (widget) {
        widget->setParent(holder->parentWidget());
        holder->addWidget(widget);
        // Needed because a change of parent hides a widget, and one passed again was hidden when
        // it was taken out.
        widget->show();
    }
}

void CCOverlayScaffold::close()
{
    // A callback replaces the default completely: the page is not popped after it.
    if (m_options.onClose) {
        m_options.onClose();
        return;
    }
    // Leave the current page, but never the first page of the application.
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->canPop()) navigator->pop();
}

qreal CCOverlayScaffold::entrance() const { return _entrance->value(); }

void CCOverlayScaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show plays the entrance; hiding and showing again changes nothing.
    if (_shown) return;
    _shown = true;
    takeBackdrop();
    if (ccReduceMotion(this)) {
        _entrance->jumpTo(1);
        applyEntrance();
        return;
    }
    _fade = new QGraphicsOpacityEffect(_frame);
    // Starts transparent before the tween runs, so the column does not flash at full opacity. The
    // frame owns the effect.
    _fade->setOpacity(0);
    _frame->setGraphicsEffect(_fade);
    applyEntrance();
    _entrance->animateTo(1);
}

void CCOverlayScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyEntrance();
    // The snapshot fits one size only. Before the first show it is skipped, since showEvent takes
    // it.
    if (_shown) takeBackdrop();
}

// The tween is linear: opacity follows it directly, while the slide is eased. At t = 0.5 the curve
// gives 0.875, so the frame sits 24 * 0.125 = 3 pixels low at half opacity.
void CCOverlayScaffold::applyEntrance()
{
    const qreal t = _entrance->value();
    const qreal offset = rise * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    _frame->setGeometry(rect().translated(0, int(std::round(offset))));
    if (_fade) {
        if (t >= 1 && !_entrance->isRunning()) {
            // Done: the column is drawn directly again.
            _frame->setGraphicsEffect(nullptr);
            // Removing the effect from the frame deletes it, so the pointer must be cleared before
            // the next call.
            _fade = nullptr;
        } else {
            _fade->setOpacity(t);
        }
    }
}

void CCOverlayScaffold::takeBackdrop()
{
    // The snapshot leaves out this widget and what stands in front of it, so it can be taken while
    // the overlay is visible.
    _backdrop = ccBlurredBackdrop(this, backdropSigma);
    _frame->update();
}

CCPanel* CCOverlayScaffold::surface(QWidget* content, QWidget* parent, const QMargins& padding)
{
    CCPanel::Options options;
    options.padding = padding;
    options.radius = surfaceRadius;
    options.clip = true;
    auto* panel = new CCPanel(content, options, parent);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return panel;
}

void CCOverlayScaffold::paintBackdrop(QPainter& painter, const QRectF& box, const QImage& blurredBackdrop)
{
    painter.save();
    if (!blurredBackdrop.isNull()) {
        // The image is far smaller than the box; smooth scaling keeps its pixels from showing as
        // blocks.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, blurredBackdrop);
    }
    // Painted even without a backdrop, so the cream title keeps its dark ground.
    painter.fillRect(box, AppColors::scrim);
    painter.restore();
}
