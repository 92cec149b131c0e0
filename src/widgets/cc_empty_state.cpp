/*
 * Places and paints a centred column of circle, title, message and optional action. The static
 * layout computes every position, and painting, the size hint and the placing of the action all go
 * through it, so the space left for the action matches where the widget puts it. The action is a
 * child widget that draws itself; paint only leaves room for it. New options or a resize place it
 * again.
 */
#include "widgets/cc_empty_state.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"

#include <QPainter>
#include <cmath>

namespace {
// The gaps lie between neighbouring parts from top to bottom; the margin applies to all four
// sides.
constexpr qreal kMargin = 32, kCircle = 84, kGlyph = 34, kTitleGap = 20, kMessageGap = 8, kActionGap = 24;
constexpr qreal kNaturalWidth = 360;  // the width the placeholder asks for when free
} // namespace

CCEmptyState::CCEmptyState(Options options, QWidget* action, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_action(action)
{
    if (action) action->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

CCEmptyState* CCEmptyState::loadFailed(const QString& title, const QString& message, std::function<void()> retry,
                                       QWidget* parent)
{
    // Created without a parent: the constructor below adopts it, and the state then deletes it.
    auto* button = new CCPrimaryButton({QStringLiteral("Try again"), std::move(retry), false, Icon::refresh});
    button->setObjectName(QStringLiteral("retryButton"));
    auto* state = new CCEmptyState({Icon::offline, title, message, AppColors::rose}, button, parent);
    state->setObjectName(QStringLiteral("loadFailed"));
    return state;
}

void CCEmptyState::setOptions(Options options)
{
    m_options = std::move(options);
    // No size hint equals this value, not even the (-1, -1) of a missing action, so the next
    // sizeHint() measures again.
    m_hintFor = QSize(-2, -2);  // the texts' height is part of the natural size
    updateGeometry();
    // New texts can move the action without any resize event, so it is placed here as well.
    if (m_action) m_action->setGeometry(layout(size(), m_options, actionSize()).action.toAlignedRect());
    update();
}

// An area of 400 x 600 with a title 30, a message 40 and an action 48 high gives a content height
// of 254, so the column starts at y = 32 + (600 - 64 - 254) / 2 = 173. Content taller than the
// area starts at the top margin and runs over the bottom.
CCEmptyState::Geometry CCEmptyState::layout(const QSizeF& area, const Options& options, const QSize& actionSize)
{
    Geometry g;
    const qreal width = qMax<qreal>(0, area.width() - 2 * kMargin);
    const qreal titleHeight = CCPaint::textSize(options.title, AppType::displayMd(), width).height();
    const qreal messageHeight = CCPaint::textSize(ccIsolateQuotes(options.message), AppType::body(), width).height();
    g.contentHeight = kCircle + kTitleGap + titleHeight + kMessageGap + messageHeight;
    if (actionSize.isValid()) g.contentHeight += kActionGap + actionSize.height();

    // The column is centred in the space left inside the margins.
    qreal y = kMargin + qMax<qreal>(0, (area.height() - 2 * kMargin - g.contentHeight) / 2);
    const qreal centre = area.width() / 2;
    g.circle = QRectF(centre - kCircle / 2, y, kCircle, kCircle);
    y += kCircle + kTitleGap;
    g.title = QRectF(kMargin, y, width, titleHeight);
    y += titleHeight + kMessageGap;
    g.message = QRectF(kMargin, y, width, messageHeight);
    y += messageHeight;
    if (actionSize.isValid()) {
        y += kActionGap;
        // An action wider than the column is narrowed to it, but keeps its height.
        const qreal w = qMin<qreal>(actionSize.width(), width);
        g.action = QRectF(centre - w / 2, y, w, actionSize.height());
    }
    return g;
}

void CCEmptyState::paint(QPainter& painter, const QRectF& rect, const Options& options, const QSize& actionSize)
{
    const Geometry g = layout(rect.size(), options, actionSize);
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(options.tone, 0.2), 1));
    painter.setBrush(AppColors::withOpacity(options.tone, 0.12));
    // Moved in by half the pen's width, so the one-pixel outline stays inside the circle's box.
    painter.drawEllipse(g.circle.adjusted(0.5, 0.5, -0.5, -0.5));
    Icons::paint(painter, g.circle, options.icon, kGlyph, options.tone);
    CCPaint::text(painter, g.title, options.title, AppType::displayMd(), Qt::AlignHCenter, ccDirOf(options.title), true);
    // A message may quote a text of the other direction (an example question): it keeps its place.
    CCPaint::text(painter, g.message, ccIsolateQuotes(options.message), AppType::body(), Qt::AlignHCenter,
                  ccSentenceDirOf(options.message), true);
    painter.restore();
}

// An invalid size stands for "no action" in layout. The guarded pointer gives the same answer once
// the action has been deleted elsewhere.
QSize CCEmptyState::actionSize() const { return m_action ? m_action->sizeHint() : QSize(); }

QSize CCEmptyState::sizeHint() const
{
    const QSize action = actionSize();
    if (action != m_hintFor) {
        // With no height the column is not centred, which does not matter: only the content height
        // is used. A content height of 253.2 gives 317.2 with the margins, rounded up to 318 so
        // that nothing is cut.
        const Geometry g = layout(QSizeF(kNaturalWidth, 0), m_options, action);
        m_hint = QSize(int(kNaturalWidth), int(std::ceil(g.contentHeight + 2 * kMargin)));
        m_hintFor = action;
    }
    return m_hint;
}

// Room for the circle and its margins only, 148 x 148; the texts do not count.
QSize CCEmptyState::minimumSizeHint() const { return QSize(int(kCircle + 2 * kMargin), int(kCircle + 2 * kMargin)); }

void CCEmptyState::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_options, actionSize());
}

void CCEmptyState::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_action) m_action->setGeometry(layout(size(), m_options, actionSize()).action.toAlignedRect());
}
