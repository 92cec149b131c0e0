/*
 * Draws three numbered steps with labels and connecting lines, each step done, current or still to
 * come. One layout function places everything from the label widths; painting, the glow on the
 * shadow layer and the size hint all use it, so they agree. New options ask for a new layout and
 * repaint both the row and the glow.
 */
#include "widgets/cc_stepper.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_check.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"

#include <QPainter>

namespace {

constexpr qreal circleSize = 32;
constexpr qreal labelGap = 6;
constexpr qreal connectorInset = 8;
constexpr qreal connectorThickness = 2;

const BoxShadow currentGlow{AppColors::goldSplash, 16, -4, {}};

TextStyle labelStyle() { return AppType::caption().withSize(10).withWeight(700); }
TextStyle numberStyle() { return AppType::displayMd().withSize(13); }

// The labels of done and current steps are drawn in cream rather than ink: the stepper stands on
// the overlay's near-black scrim, where ink would not be readable.
const QColor& labelInk() { return AppColors::cream; }

}  // namespace

CCStepper::CCStepper(Options options, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height())));
    // The current step's glow reaches beyond the row's edges.
    _shadow = CCShadowLayer::attach(this, CCPaint::shadowReach(currentGlow), [this](QPainter& p) {
        const int current = m_options.current;
        // Steps count from 1 while the circles are indexed from 0. A value outside 1 to 3 has no
        // circle to glow, and the check keeps the index below in range.
        if (current < 1 || current > 3) return;
        const Layout geometry = layout(width(), m_options.steps);
        CCPaint::boxShadow(p, geometry.circles[size_t(current - 1)], circleSize / 2, currentGlow);
    });
    setOptions(std::move(options));
}

void CCStepper::setOptions(Options options)
{
    m_options = std::move(options);
    // Label widths feed the size hint, so new steps can change the width the row asks for.
    updateGeometry();
    redraw();
}

// With current at 2, step 1 is done, 2 is current and 3 is to come. A current of 4 makes all three
// done, and 0 leaves all to come.
CCStepper::StepState CCStepper::stateOf(int step, int current)
{
    if (step < current) return StepState::done;
    if (step == current) return StepState::current;
    return StepState::toCome;
}

// A list with fewer than three steps gives empty labels; the circles are drawn all the same.
QString CCStepper::label(const QStringList& steps, int index)
{
    return index < steps.size() ? steps.at(index) : QString();
}

qreal CCStepper::height() { return circleSize + labelGap + labelStyle().lineBox(); }

// Each column is as wide as its label but at least as wide as the circle, and the width left over
// is split between the two gaps. For width 300 and labels of 40, 20 and 60, the columns are 40, 32
// and 60, which leaves 84 a gap. The first connector then runs from 48 to 116, and the last column
// ends at 300.
CCStepper::Layout CCStepper::layout(qreal width, const std::array<qreal, 3>& labelWidths)
{
    Layout out;
    std::array<qreal, 3> columns{};
    qreal taken = 0;
    for (size_t k = 0; k < 3; ++k) {
        columns[k] = std::max(circleSize, labelWidths[k]);
        taken += columns[k];
    }
    // When the columns need more than the width, the gaps close to 0 and the row runs past the
    // right edge instead of overlapping.
    const qreal share = std::max<qreal>(0, (width - taken) / 2);
    const qreal labelHeight = labelStyle().lineBox();
    qreal x = 0;
    for (size_t k = 0; k < 3; ++k) {
        const qreal centre = x + columns[k] / 2;
        out.circles[k] = QRectF(centre - circleSize / 2, 0, circleSize, circleSize);
        out.labels[k] = QRectF(centre - labelWidths[k] / 2, circleSize + labelGap, labelWidths[k], labelHeight);
        x += columns[k];
        if (k < 2) {
            // A gap of 16 or less is used up by the insets; the connector is then an empty
            // rectangle, which paint() skips.
            const qreal line = share - 2 * connectorInset;
            out.connectors[k] = line > 0 ? QRectF(x + connectorInset, 0, line, connectorThickness) : QRectF();
            x += share;
        }
    }
    out.height = circleSize + labelGap + labelHeight;
    return out;
}

CCStepper::Layout CCStepper::layout(qreal width, const QStringList& steps)
{
    const TextStyle style = labelStyle();
    return layout(width, {CCPaint::textSize(label(steps, 0), style).width(), CCPaint::textSize(label(steps, 1), style).width(),
                          CCPaint::textSize(label(steps, 2), style).width()});
}

void CCStepper::paint(QPainter& painter, qreal width, const Options& options)
{
    const Layout geometry = layout(width, options.steps);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 1; k <= 3; ++k) {
        const size_t i = size_t(k - 1);
        const StepState state = stateOf(k, options.current);
        const QRectF circle = geometry.circles[i];
        painter.setPen(Qt::NoPen);
        switch (state) {
        case StepState::done:
            painter.setBrush(AppColors::green);
            painter.drawEllipse(circle);
            painter.save();
            // Half of the tick's 14 by 14 size, so it sits in the middle of the circle.
            painter.translate(circle.center() - QPointF(7, 7));
            CCCheckTickPainter(AppColors::cream).paint(painter, QSizeF(14, 14));
            painter.restore();
            break;
        case StepState::current:
            painter.setBrush(ccGoldGradient(circle));
            painter.drawEllipse(circle);
            CCPaint::text(painter, circle, QString::number(k), numberStyle().withColor(Qt::white), Qt::AlignHCenter);
            break;
        case StepState::toCome:
            // fromRgba keeps the alpha, here 15 of 255, for a faint white disc; the plain QRgb
            // constructor would make it opaque.
            painter.setBrush(QColor::fromRgba(0x0FFFFFFF));
            painter.drawEllipse(circle);
            CCPaint::text(painter, circle, QString::number(k), numberStyle().withColor(AppColors::faint), Qt::AlignHCenter);
            break;
        }
        const QColor ink = state == StepState::toCome ? AppColors::faint : labelInk();
        CCPaint::text(painter, geometry.labels[i], label(options.steps, int(i)), labelStyle().withColor(ink), Qt::AlignHCenter);
        // A connector takes its colour from the step on its left, so it turns green once that step
        // is done.
        if (k < 3 && !geometry.connectors[i].isEmpty())
            painter.fillRect(geometry.connectors[i], state == StepState::done ? AppColors::green : AppColors::hairline);
    }
    painter.restore();
}

QSize CCStepper::sizeHint() const
{
    // At width 0 both gaps are 0 and the columns stand side by side, so the right edge of the
    // third is their summed width. The 2 * 40 added below gives each gap 40, enough for a
    // connector of 24.
    const Layout geometry = layout(0, m_options.steps);
    const qreal row = std::max(geometry.circles[2].right(), geometry.labels[2].right());
    return {int(std::ceil(row + 2 * 40)), int(std::ceil(height()))};
}

// The row may be squeezed below its hint; the connectors shorten first and then vanish.
QSize CCStepper::minimumSizeHint() const { return {0, int(std::ceil(height()))}; }

void CCStepper::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, width(), m_options);
}
