/*
 * Paints and times a one-line strip that reports the state of the socket link. The session's
 * signal reaches follow(), which picks one of three states, and display() then changes the state,
 * timer, accessible name, height and visibility together. The static helpers work from the state
 * passed to them, so measuring and painting use the same text, style and padding. The single-shot
 * timer ends the Back state by calling display() again with Nothing.
 */
#include "pages/live_link_banner.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_paint.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int kPadX = 16;
constexpr int kPadY = 9;
constexpr int kIcon = 16;
constexpr int kIconGap = 10;
constexpr int kMinHeight = 36;

// One value shared by all banners of the process. It is read when a Back state starts, so a change
// does not touch a countdown already running.
int& backDuration()
{
    static int ms = LiveLinkBanner::kBackMs;
    return ms;
}

QColor toneOf(LiveLinkBanner::Shown shown)
{
    return shown == LiveLinkBanner::Shown::Back ? AppColors::green : AppColors::amber;
}

TextStyle textStyle() { return AppType::body().withSize(13).withWeight(600).withColor(AppColors::ink); }

// What both paddings, the icon and its gap leave for the text: a width of 400 gives 400 - 32 - 16
// - 10 = 342. Below 59 the floor of 1 keeps the result positive.
qreal textWidth(qreal width) { return qMax<qreal>(1, width - 2 * kPadX - kIcon - kIconGap); }

} // namespace

LiveLinkBanner::LiveLinkBanner(SocketService* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("liveLinkBanner"));
    // Its height follows its width: the line wraps in a narrow window instead of being cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_backTimer.setSingleShot(true);
    connect(&m_backTimer, &QTimer::timeout, this, [this] { display(Shown::Nothing); });
    if (m_session) {
        connect(m_session, &SocketService::linkStateChanged, this, &LiveLinkBanner::follow);
        // A shell built while the link is down says so from the start.
        if (m_session->linkState() == SocketService::LinkState::Down) m_shown = Shown::Down;
    }
    setAccessibleName(textOf(m_shown));
    // Shown with its parent while it has something to say.
    if (m_shown == Shown::Nothing) {
        // An explicit hide() also keeps the strip from appearing when its parent is shown later.
        hide();
    } else {
        setFixedHeight(heightFor(width(), m_shown));
    }
}

QString LiveLinkBanner::textOf(Shown shown)
{
    switch (shown) {
    case Shown::Down: return QStringLiteral("Connection lost — reconnecting…");
    case Shown::Back: return QStringLiteral("Connected again.");
    case Shown::Nothing: break;
    }
    return QString();
}

void LiveLinkBanner::setBackDuration(int ms) { backDuration() = ms > 0 ? ms : kBackMs; }

void LiveLinkBanner::follow(SocketService::LinkState state)
{
    switch (state) {
    case SocketService::LinkState::Down: display(Shown::Down); break;
    // Back only after this banner said it was gone; a first join says nothing.
    case SocketService::LinkState::Live:
        // A Live that arrives while Back is on screen is ignored too, so it does not restart the
        // countdown.
        if (m_shown == Shown::Down) display(Shown::Back);
        break;
    // Signed out: nobody is there to tell.
    case SocketService::LinkState::Idle: display(Shown::Nothing); break;
    }
}

void LiveLinkBanner::display(Shown shown)
{
    // Stopped for every new state: a countdown left from Back would otherwise hide a Down that
    // followed within its time.
    m_backTimer.stop();
    m_shown = shown;
    setAccessibleName(textOf(shown));
    if (shown == Shown::Back) m_backTimer.start(backDuration());
    setFixedHeight(shown == Shown::Nothing ? 0 : heightFor(width(), shown));
    setVisible(shown != Shown::Nothing);
    update();
}

int LiveLinkBanner::heightFor(int width, Shown shown)
{
    const QSizeF text = CCPaint::textSize(textOf(shown), textStyle(), textWidth(width));
    // Rounded up so that a fractional line height is not cut: a text 34.4 high gives 35 + 18 = 53,
    // while one of 17 gives 35 and is raised to 36.
    return qMax(kMinHeight, int(std::ceil(text.height())) + 2 * kPadY);
}

void LiveLinkBanner::paint(QPainter& painter, const QRectF& rect, Shown shown)
{
    if (shown == Shown::Nothing) return;
    const QColor tone = toneOf(shown);
    painter.save();
    // Opaque, so the strip reads the same over the cream page and over a list.
    painter.fillRect(rect, AppColors::cream);
    painter.fillRect(rect, AppColors::withOpacity(tone, 0.12));
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), AppColors::withOpacity(tone, 0.35));
    const Icon icon = shown == Shown::Back ? Icon::success : Icon::offline;
    Icons::paint(painter, QRectF(rect.left() + kPadX, rect.top() + kPadY + 1, kIcon, kIcon), icon, kIcon, tone);
    // The same insets and textWidth() as in heightFor(), so the painted text wraps where it was
    // measured.
    const QRectF text(rect.left() + kPadX + kIcon + kIconGap, rect.top() + kPadY, textWidth(rect.width()),
                      rect.height() - 2 * kPadY);
    CCPaint::text(painter, text, textOf(shown), textStyle(), Qt::AlignLeading, Qt::LeftToRight, true);
    painter.restore();
}

void LiveLinkBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), m_shown);
}

void LiveLinkBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_shown == Shown::Nothing) return;
    const int wanted = heightFor(width(), m_shown);
    // A new width can change the number of lines. Setting the height causes another resize event,
    // and the comparison ends the cycle there because the width has stayed the same.
    if (height() != wanted) setFixedHeight(wanted);
}
