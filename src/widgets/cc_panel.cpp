#include "widgets/cc_panel.h"

#include "widgets/box_shadow_effect.h"
#include "widgets/cc_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <cmath>

namespace {
QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}
} // namespace

// The sheen is drawn over the content, so it is a layer of its own above the child that lets every
// mouse event through.
class CCPanel::SheenLayer : public QWidget {
public:
    SheenLayer(CCPanel* panel, qreal radius) : QWidget(panel), m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CCPanel::paintSheen(p, rect(), m_radius);
    }

private:
    qreal m_radius;
};

CCPanel::CCPanel(QWidget* child, QWidget* parent) : CCPanel(child, Options(), parent) {}

CCPanel::CCPanel(QWidget* child, Options options, QWidget* parent)
    : QAbstractButton(parent), m_child(child), m_options(std::move(options))
{
    // A container, not a push button: a button's policy would never let it be narrower than its
    // content's preferred width (a long name's full length), and a row would grow past the window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    // The border takes its pixel inside the padding.
    layout->setContentsMargins(m_options.padding + QMargins(1, 1, 1, 1));
    layout->setSpacing(0);
    if (child) layout->addWidget(child);

    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab, never by a click: a press on the panel (or on a disabled control in it)
        // must not take the keys from the field being typed in.
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_options.onTap) m_options.onTap();
        });
    } else {
        // Not hit-testable (hitButton), so a press passes on to what lies under the panel.
        setFocusPolicy(Qt::NoFocus);
    }
    if (!m_options.shadows.isEmpty()) setGraphicsEffect(new BoxShadowEffect(m_options.shadows, m_options.radius, this));
    if (m_options.sheen) {
        m_sheen = new SheenLayer(this, m_options.radius);
        m_sheen->raise();
    }
}

void CCPanel::paintBox(QPainter& painter, const QRectF& rect, const Options& options)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);  // the 1 px border on whole pixels
    painter.setPen(QPen(options.borderColor, 1));
    painter.setBrush(options.color.value_or(AppColors::panel));
    painter.drawRoundedRect(box, options.radius, options.radius);
    painter.restore();
}

void CCPanel::paintSheen(QPainter& painter, const QRectF& rect, qreal radius)
{
    constexpr qreal kSheenStop = 0.06;
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0, AppColors::sheenTop);
    sheen.setColorAt(kSheenStop, AppColors::sheenClear);
    sheen.setColorAt(1, AppColors::sheenClear);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Below its stop the sheen is clear: only the band above it is filled.
    painter.setClipRect(QRectF(rect.left(), rect.top(), rect.width(), std::ceil(rect.height() * kSheenStop) + 1),
                        Qt::IntersectClip);
    painter.fillPath(roundedPath(rect, radius), sheen);
    painter.restore();
}

void CCPanel::paintRowBox(QPainter& painter, const QRectF& rect, const Options& options)
{
    const QString key = QStringLiteral("panel:%1:%2:%3:%4")
                            .arg(options.radius)
                            .arg(options.color.value_or(AppColors::panel).rgba())
                            .arg(options.borderColor.rgba())
                            .arg(options.sheen);
    CCPaint::picture(painter, rect, key, [&options](QPainter& p, const QRectF& box) {
        paintBox(p, box, options);
        if (options.sheen) paintSheen(p, box, options.radius);
    });
}

void CCPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_options.onTap && isDown()) {
        // The ink lies beneath the panel's own fill: it shows only through a translucent fill.
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(rect(), m_options.radius), AppColors::goldSplash);
    }
    paintBox(p, rect(), m_options);
}

bool CCPanel::hitButton(const QPoint& pos) const
{
    return m_options.onTap && roundedPath(rect(), m_options.radius).contains(pos);
}

void CCPanel::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (m_sheen) {
        m_sheen->setGeometry(rect());
        m_sheen->raise();
    }
    if (m_options.clip && m_child) {
        const QRect inner = m_child->geometry();
        const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(1, 1, -1, -1), qMax<qreal>(0, m_options.radius - 1));
        m_child->setMask(QRegion(shape.translated(-inner.topLeft()).toFillPolygon().toPolygon()));
    }
}
