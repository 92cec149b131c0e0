#include "pages/v2/thread_message_view.h"

#include "platform/glyph_images.h"
#include "platform/motion.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "utils/backend_time.h"
#include "utils/shown_name.h"
#include "utils/text_cut.h"
#include "widgets/cc_common.h"

#include <QApplication>
#include <QDateTime>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QHash>
#include <QScopedValueRollback>
#include <QStaticText>
#include <QTextLayout>
#include <QVariantAnimation>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr qreal kSideMargin = 12;
constexpr qreal kPadLeft = 12, kPadTop = 8, kPadRight = 12, kPadBottom = 6;
constexpr qreal kGapFirst = 9, kGapOther = 2, kGapBelow = 1;
constexpr qreal kRadius = 16, kTailRadius = 5;
constexpr qreal kFooterGap = 3;
constexpr qreal kPieceGap = 4;
constexpr qreal kEndMargin = 8;
constexpr qreal kMaxWidthShare = 0.8;
constexpr qreal kLineMargin = 16;

// A bubble lays out at most this many characters of its text at once (a slice); "Show more" lays
// out the next as many, from a new line. Laying text out costs more than its length (a line's
// break is looked for over the rest of its paragraph), so a slice is shaped in pieces of a thousand
// characters. A piece keeps the lines that end before its own end and the next piece starts at the
// first line it dropped, so the slice's lines are those of one layout of the whole slice. Some texts
// cost far more a character than words (joined emoji, some 25 us each): past the first piece of a
// bubble, a pass lays out pieces only within its own processor time, and what is left waits for
// "Show more". A piece is begun only when one at the costliest rate the pass has met would still
// end within that time, and a bubble's first piece, laid out whatever the time, is a quarter of the
// others, so that a costly text shows its start in a few milliseconds. At a new width each slice is
// laid out again as far as it was shown, those on screen first and the rest in later passes.
constexpr int kSliceCodePoints = 65536;
constexpr int kSliceWindow = 4096;
constexpr int kPieceCodePoints = 1024;
constexpr int kFirstPieceCodePoints = 256;
// A piece that holds a single line is laid out again this many times longer, up to this bound (a
// line of so many characters is cut there).
constexpr int kPieceGrowth = 4;
constexpr int kLongestPiece = 16384;
constexpr double kPassBudgetMs = 30;
// Where a piece's dropped last line is put: below every line a paint meets (within the fixed-point
// range of a line's place).
constexpr qreal kHiddenLine = 1e7;
constexpr qreal kMoreGap = 4;

// Built once: a style's font resolves its families and fallbacks each time it is made.
const QFont& textFont()
{
    static const QFont f = AppType::body().withSize(16).font();
    return f;
}
const QFont& captionFont()
{
    static const QFont f = AppType::caption().font();
    return f;
}
const QFont& timeFont()
{
    static const QFont f = AppType::caption().withSize(10.5).font();
    return f;
}
const QFont& autoSentFont()
{
    static const QFont f = AppType::caption().withSize(8.5).withWeight(700).withLetterSpacing(0.6).font();
    return f;
}
const QFont& moreFont()
{
    static const QFont f = AppType::caption().withWeight(700).font();
    return f;
}
const QFont& glyphFont()
{
    static const QFont f = Icons::font(11);
    return f;
}

// A text shaped once and kept for every bubble that shows it in the same font (footer labels and
// times, media marks: a bounded set).
struct Shaped {
    QStaticText text;
    QSizeF size;
};

// `font` is one of the fonts above, made once, so its address tells it apart.
Shaped shaped(const QFont& font, const QString& text)
{
    static QHash<std::pair<const QFont*, QString>, Shaped> cache;
    const std::pair key{&font, text};
    auto it = cache.find(key);
    if (it == cache.end()) {
        QStaticText s(text);
        s.setTextFormat(Qt::PlainText);
        s.prepare(QTransform(), font);
        const QFontMetricsF fm(font);
        it = cache.insert(key, Shaped{s, QSizeF(fm.horizontalAdvance(text), fm.height())});
    }
    return *it;
}

const Shaped& mediaIcon()
{
    static const Shaped icon = shaped(glyphFont(), Icons::text(Icon::media));
    return icon;
}

qreal mediaHeight()
{
    static const qreal h = std::ceil(QFontMetricsF(captionFont()).height());
    return h;
}

QTextOption textOption(Qt::LayoutDirection dir)
{
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setTextDirection(dir);
    opt.setAlignment((dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    return opt;
}

// What tells a long text apart from the others of its thread (its length and its start), found
// without reading the whole of it; empty for a text shown whole at once.
QString revealKey(const QString& text)
{
    if (text.size() <= kSliceCodePoints) return QString();
    return QString::number(text.size()) + u':' + text.first(256);
}

// A rounded rectangle with one radius per corner.
QPainterPath roundedPath(const QRectF& r, qreal tl, qreal tr, qreal br, qreal bl)
{
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

// Draws a shaped text centred vertically in a line of `height` from `topLeft`.
void drawShaped(QPainter& p, QPointF topLeft, qreal height, const QStaticText& text, QSizeF size)
{
    p.drawStaticText(QPointF(topLeft.x(), topLeft.y() + (height - size.height()) / 2), text);
}


const QColor& lineColor(bool inbound)
{
    static const QColor in = AppColors::hairline, out = AppColors::withOpacity(AppColors::green, 0.28);
    return inbound ? in : out;
}
const QColor& fillColor(bool inbound)
{
    static const QColor in = AppColors::panel, out = AppColors::withOpacity(AppColors::green, 0.15);
    return inbound ? in : out;
}

// A small bubble with all four corners of `radius`, drawn as the outline path would be; its corners
// are the corners of every bubble of that kind.
const QImage& cornerSource(bool inbound, qreal radius, qreal dpr)
{
    static QHash<quint64, QImage> cache;
    const quint64 key = quint64(inbound) | quint64(std::lround(radius * 64)) << 1 | quint64(std::lround(dpr * 64)) << 32;
    auto it = cache.find(key);
    if (it == cache.end()) {
        const qreal side = 2 * radius + 4;
        QImage image(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(lineColor(inbound), 1));
        p.setBrush(fillColor(inbound));
        p.drawPath(roundedPath(QRectF(0.5, 0.5, side - 1, side - 1), radius, radius, radius, radius));
        p.end();
        it = cache.insert(key, image);
    }
    return *it;
}

// `top` drawn over `bottom`, as one colour.
QColor over(const QColor& top, const QColor& bottom)
{
    const float at = top.alphaF(), ab = bottom.alphaF() * (1 - at), a = at + ab;
    if (a <= 0) return Qt::transparent;
    const auto mixed = [&](float t, float b) { return (t * at + b * ab) / a; };
    return QColor::fromRgbF(mixed(top.redF(), bottom.redF()), mixed(top.greenF(), bottom.greenF()),
                            mixed(top.blueF(), bottom.blueF()), a);
}

// The path's fill reaches half into its line: the edges are the line over half the fill, blended
// once rather than filled twice.
const QColor& edgeColor(bool inbound)
{
    const auto edge = [](bool in) {
        const QColor& fill = fillColor(in);
        return over(lineColor(in), AppColors::withOpacity(fill, fill.alphaF() / 2));
    };
    static const QColor in = edge(true), out = edge(false);
    return inbound ? in : out;
}

// Fills a rectangle in slices of under a hundred lines: Qt hands a fill of more lines to worker
// threads, and waking them costs far more than filling a bubble.
void fillSliced(QPainter& p, const QRectF& r, const QColor& color)
{
    constexpr qreal kSlice = 90;
    for (qreal y = r.top(); y < r.bottom(); y += kSlice)
        p.fillRect(QRectF(r.left(), y, r.width(), std::min(kSlice, r.bottom() - y)), color);
}

// The app's scroll bar: 8 px wide inside margins of 1 px at the sides and 2 px at the ends, a handle
// 6 px wide with round ends and at least 28 px long; it stands in the bubbles' side margin.
constexpr int kBarWidth = 10;
constexpr qreal kBarEndMargin = 2, kHandleWidth = 6, kHandleMin = 28;
constexpr int kScrollStep = 24;

QRect barStrip(int width, int height, Qt::LayoutDirection dir)
{
    return QRect(dir == Qt::RightToLeft ? 0 : width - kBarWidth, 0, kBarWidth, height);
}

QColor handleColor(bool lit) { return AppColors::withOpacity(AppColors::muted, lit ? 0.6 : 0.35); }

// The half discs at the two ends of the handle `h`.
QPainterPath handleEnds(const QRectF& h)
{
    const qreal r = kHandleWidth / 2;
    QPainterPath ends;
    ends.moveTo(h.left(), h.top() + r);
    ends.arcTo(QRectF(h.left(), h.top(), 2 * r, 2 * r), 180, -180);
    ends.closeSubpath();
    ends.moveTo(h.right(), h.bottom() - r);
    ends.arcTo(QRectF(h.left(), h.bottom() - 2 * r, 2 * r, 2 * r), 0, -180);
    ends.closeSubpath();
    return ends;
}

// A handle of its minimum length, a disc: its upper half is the top end, its lower half the bottom.
const QImage& handleDisc(bool lit, qreal dpr)
{
    static QHash<quint64, QImage> cache;
    const quint64 key = quint64(lit) | quint64(std::lround(dpr * 64)) << 1;
    auto it = cache.find(key);
    if (it == cache.end()) {
        const int side = int(std::ceil(kHandleWidth * dpr));
        QImage image(QSize(side, side), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(handleColor(lit));
        p.drawPath(handleEnds(QRectF(0, 0, kHandleWidth, kHandleWidth)));
        p.end();
        it = cache.insert(key, image);
    }
    return *it;
}

} // namespace

// A slice of a bubble's text (at most its 65,536 characters that "Show more" shows at once), laid
// out in pieces.
struct ThreadMessageView::TextSlice {
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        QSizeF size;  // of the lines it shows
        qreal top = 0;  // below its slice's top
    };
    qsizetype from = 0, end = 0;  // its part of the message's text
    qsizetype reached = 0;        // how far it was shown, at any width: laid out again so far
    qsizetype shownEnd = 0;       // where the lines laid out at `generation` end
    int generation = -1;          // laid out at the view's width when equal to its generation
    std::vector<Piece> pieces;
    qreal width = 0, height = 0;  // of its lines; estimated where not laid out at this width
    qreal measuredAt = 0;         // the line width `height` was measured at (0: never)
    qreal top = 0;                // below the text's top
};

// Everything a paint needs, made when the bubble is laid out. What does not depend on the width
// (run, footer with its time, media mark) is kept when the width changes.
struct ThreadMessageView::Bubble {
    struct Piece {
        Shaped shaped;  // shares its glyphs with the cache
        const QFont* font;
        QPen pen;
    };
    int generation = -1;  // laid out at the view's width when equal to the view's generation
    RunFlags run;
    Footer footer = Footer::None;
    std::vector<Piece> pieces;
    QSizeF footerSize;
    std::optional<Shaped> media;  // the media mark, for a media message
    // The text shown so far, in slices laid out apart (none without text).
    std::vector<TextSlice> slices;
    bool pending = false;    // a slice is not laid out as far as it was shown, at this width
    bool queued = false;     // in the view's list of bubbles to go on with
    bool more = false;       // the text goes on past it: "Show more" stands under it
    bool rightAligned = false;
    // Width-dependent:
    qreal x = 0, width = 0, height = 0;
    qreal textHeight = 0;
    qreal textShift = 0;  // how much wider than the bubble's text the lines were laid out
    QRectF moreRect;      // "Show more", from the bubble's top left

    qreal gap() const { return run.first ? kGapFirst : kGapOther; }
    qreal slot() const { return gap() + height + kGapBelow; }
};

// ---- slot sums ------------------------------------------------------------------------------

void ThreadMessageView::Slots::reset(int count)
{
    m_height.assign(size_t(count) + 1, 0);
    m_count.assign(size_t(count) + 1, 0);
    m_laidHeight = 0;
    m_laidCount = 0;
    m_untouched = true;
}

void ThreadMessageView::Slots::push()
{
    // The new node covers the slots (k - lowbit(k), k]; all but the new one are already counted.
    const int k = int(m_height.size());
    const auto [h1, c1] = before(k - 1);
    const auto [h0, c0] = before(k - (k & -k));
    m_height.push_back(h1 - h0);
    m_count.push_back(c1 - c0);
}

void ThreadMessageView::Slots::add(int index, qreal height, int count)
{
    m_untouched = false;
    m_laidHeight += height;
    m_laidCount += count;
    for (size_t k = size_t(index) + 1; k < m_height.size(); k += k & -k) {
        m_height[k] += height;
        m_count[k] += count;
    }
}

std::pair<qreal, int> ThreadMessageView::Slots::before(int index) const
{
    qreal h = 0;
    int c = 0;
    for (int k = index; k > 0; k -= k & -k) {
        h += m_height[size_t(k)];
        c += m_count[size_t(k)];
    }
    return {h, c};
}

qreal ThreadMessageView::Slots::top(int index, qreal estimate) const
{
    const auto [h, c] = before(index);
    return h + (index - c) * estimate;
}

int ThreadMessageView::Slots::at(qreal y, qreal estimate) const
{
    const int n = size();
    int pos = 0;
    qreal acc = 0;
    for (int step = int(std::bit_floor(unsigned(std::max(n, 1)))); step > 0; step >>= 1) {
        const int next = pos + step;
        if (next > n) continue;
        const qreal h = m_height[size_t(next)] + (step - m_count[size_t(next)]) * estimate;
        if (acc + h <= y) {
            pos = next;
            acc += h;
        }
    }
    return pos;
}

// ---- the view -------------------------------------------------------------------------------

ThreadMessageView::ThreadMessageView(QWidget* parent) : QWidget(parent)
{
    // No background of its own (no style sheet either: building one for each thread opened costs
    // more than the thread's first screen).
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the handle lights up under the pointer
    // Before any bubble is laid out: two lines of text under a run's first spacing.
    static const qreal twoLines = 2 * std::ceil(QFontMetricsF(textFont()).lineSpacing());
    m_estimate = kGapFirst + kPadTop + kPadBottom + twoLines + kGapBelow;
}

void ThreadMessageView::setBackdrop(std::function<void(QPainter&, const QRegion&)> paint)
{
    m_backdrop = std::move(paint);
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    update();
}

void ThreadMessageView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_goOn.timerId()) return goOn();
    if (event->timerId() != m_around.timerId()) return QWidget::timerEvent(event);
    m_around.stop();
    const qreal half = height() / 2.0;
    relayout();
    // When the screen's bubbles are laid out already and stay where they were drawn (the anchor
    // keeps its place, to the fraction of a pixel), only the handle follows the corrected range.
    const int first = screenLaidOut() ? slotsWithin(m_offset, m_offset).first : -1;
    const qreal shownAt = first >= 0 ? slotTop(first) - m_offset : 0;
    {
        const QScopedValueRollback barOnly(m_barOnly, first >= 0);
        ensureShown(half, half);
    }
    if (first >= 0 && slotTop(first) - m_offset != shownAt) update();
}

ThreadMessageView::~ThreadMessageView() = default;

QVariantAnimation* ThreadMessageView::scrollAnimation()
{
    // Made on the first animated scroll: a thread opened at its end never needs one.
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setDuration(kScrollMs);
        m_scroll->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setScrollOffset(v.toInt()); });
        // Bubbles laid out on the way may have moved the end.
        connect(m_scroll, &QVariantAnimation::finished, this, [this] {
            if (std::exchange(m_toEnd, false)) setScrollOffset(m_maxOffset);
        });
    }
    return m_scroll;
}

void ThreadMessageView::stopScroll()
{
    if (m_scroll) m_scroll->stop();
    m_toEnd = false;
}

void ThreadMessageView::setMessages(const QList<ThreadMessage>& messages, Qt::LayoutDirection direction,
                                    bool instagram)
{
    if (messages == m_messages && direction == m_direction && instagram == m_instagram) return;
    const Anchor kept = anchor();
    const int before = int(m_messages.size());
    const int count = int(messages.size());
    const bool keep = direction == m_direction && instagram == m_instagram && before > 0;
    if (keep) {
        // A changed message lays out its bubble and its neighbours' (their runs) again; the usual
        // live case, messages added at the end, lays out only them and the one before them.
        const auto drop = [this, count](int i) {
            if (i >= 0 && i < count) m_bubbles[size_t(i)].reset();
        };
        m_bubbles.resize(size_t(count));
        const int common = std::min(before, count);
        for (int i = 0; i < common; ++i) {
            if (m_messages.at(i) == messages[i]) continue;
            drop(i - 1);
            drop(i);
            drop(i + 1);
        }
        if (count != before) drop(common - 1);
    } else {
        m_bubbles.clear();
        m_bubbles.resize(size_t(count));
        m_revealed.clear();
        m_unfinished.clear();
    }
    m_messages = messages;
    m_direction = direction;
    m_instagram = instagram;
    m_slots.reset(count);
    if (keep)
        for (int i = 0; i < count; ++i)
            if (const Bubble* b = laidBubble(i)) m_slots.add(i, b->slot(), 1);
    {
        // The estimate moves only when bubbles are laid out, so what lies above stays in place.
        const QScopedValueRollback guard(m_ensuring, true);
        updateRange();
        restore(kept);
    }
    if (isVisible()) follow();
    update();
}

void ThreadMessageView::appendMessage(const ThreadMessage& message)
{
    const Anchor kept = anchor();
    const int last = int(m_messages.size()) - 1;
    m_messages.append(message);
    m_bubbles.emplace_back();
    m_slots.push();
    // The bubble before it no longer ends its run when the new one stands on its side.
    if (last >= 0 && m_messages.at(last).isInbound() == message.isInbound() && m_bubbles[size_t(last)]) {
        if (const Bubble* b = laidBubble(last)) m_slots.add(last, -b->slot(), -1);
        m_bubbles[size_t(last)].reset();
    }
    {
        // The estimate moves only when bubbles are laid out, so what lies above stays in place.
        const QScopedValueRollback guard(m_ensuring, true);
        updateRange();
        restore(kept);
    }
    if (isVisible()) follow();
    update();
}

ThreadMessageView::RunFlags ThreadMessageView::runFlags(const QList<ThreadMessage>& messages, int index)
{
    if (index < 0 || index >= messages.size()) return {};
    const bool in = messages[index].isInbound();
    RunFlags f;
    f.first = index == 0 || messages[index - 1].isInbound() != in;
    f.last = index == messages.size() - 1 || messages[index + 1].isInbound() != in;
    return f;
}

ThreadMessageView::Footer ThreadMessageView::footerOf(const ThreadMessage& m, bool lastOfRun, bool instagram)
{
    if (m.autoSent) return Footer::AutoSent;
    if (instagram && !m.isInbound()) return Footer::IgStatus;
    return lastOfRun ? Footer::Time : Footer::None;
}

ThreadMessageView::IgStatus ThreadMessageView::igStatusOf(const QString& status)
{
    const QString s = status.toLower();
    if (s == u"sent") return IgStatus::Sent;
    if (s == u"failed" || s == u"parked") return IgStatus::Failed;
    if (s == u"queued" || s == u"sending") return IgStatus::Sending;
    return IgStatus::None;
}

QString ThreadMessageView::bubbleTime(const std::optional<QString>& at)
{
    if (!at || at->trimmed().isEmpty()) return QString();
    // The backend's own form is read without QDateTime's general parser; any other by that parser.
    std::optional<qint64> utc;
    if (const auto ms = BackendTime::readMs(*at)) utc = *ms >= 0 ? *ms / 1000 : (*ms - 999) / 1000;
    QTime local;
    if (!utc) {
        QDateTime t = QDateTime::fromString(*at, Qt::ISODateWithMs);
        if (!t.isValid()) t = QDateTime::fromString(*at, Qt::ISODate);
        if (!t.isValid()) return QString();
        if (t.timeSpec() == Qt::LocalTime) local = t.time();
        else utc = t.toSecsSinceEpoch();
    }
    if (utc) {
        // localtime_r, unlike QDateTime::toLocalTime, does not reload the zone file for every bubble;
        // it follows the zone as Qt last loaded it.
        const time_t seconds = time_t(*utc);
        tm parts{};
        if (!localtime_r(&seconds, &parts)) return QString();
        local = QTime(parts.tm_hour, parts.tm_min);
    }
    const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    char text[12];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, local.minute(), local.hour() < 12 ? "AM" : "PM");
    return QString::fromLatin1(text);
}

void ThreadMessageView::setScrollOffset(int offset)
{
    offset = std::clamp(offset, 0, m_maxOffset);
    if (offset == m_offset) return;
    m_offset = offset;
    if (m_barOnly) update(barStrip(width(), height(), layoutDirection()));
    else update();
    if (isVisible()) follow();
}

const ThreadMessageView::Bubble* ThreadMessageView::laidBubble(int index) const
{
    if (index < 0 || index >= int(m_bubbles.size())) return nullptr;
    const Bubble* b = m_bubbles[size_t(index)].get();
    return b && b->generation == m_generation ? b : nullptr;
}

bool ThreadMessageView::isLaidOut(int index) const { return laidBubble(index) != nullptr; }

qreal ThreadMessageView::gapOf(int index) const
{
    return index == 0 || m_messages.at(index - 1).isInbound() != m_messages.at(index).isInbound() ? kGapFirst : kGapOther;
}

qreal ThreadMessageView::slotHeight(int index) const
{
    const Bubble* b = laidBubble(index);
    return b ? b->slot() : m_estimate;
}

QRectF ThreadMessageView::bubbleRect(int index) const
{
    if (index < 0 || index >= m_messages.size()) return {};
    const qreal top = slotTop(index);
    if (const Bubble* b = laidBubble(index)) return QRectF(b->x, top + b->gap(), b->width, b->height);
    // An estimate at the widest a bubble may be, on its side of the thread.
    const qreal gap = gapOf(index);
    const bool atLeft = m_messages.at(index).isInbound() == (m_direction == Qt::LeftToRight);
    const qreal width = std::max(0, m_laidOutWidth);
    const qreal x = atLeft ? kSideMargin : width - kSideMargin - m_maxBubble;
    return QRectF(x, top + gap, m_maxBubble, m_estimate - gap - kGapBelow);
}

ThreadMessageView::Anchor ThreadMessageView::anchor() const
{
    Anchor a;
    a.end = m_offset >= m_maxOffset;
    if (m_messages.isEmpty()) return a;
    a.index = std::min(m_slots.at(m_offset, m_estimate), int(m_messages.size()) - 1);
    a.offset = slotTop(a.index) - m_offset;
    if (const Bubble* b = laidBubble(a.index); b && b->slices.size() > 1) {
        const qreal text = textTop(a.index);
        a.slice = 0;
        while (a.slice + 1 < int(b->slices.size()) && text + b->slices[size_t(a.slice) + 1].top <= m_offset) ++a.slice;
        a.sliceOffset = text + b->slices[size_t(a.slice)].top - m_offset;
    }
    return a;
}

void ThreadMessageView::restore(const Anchor& a)
{
    if (a.end) {
        setScrollOffset(m_maxOffset);
    } else if (a.index >= 0 && a.index < m_messages.size()) {
        const Bubble* b = laidBubble(a.index);
        if (b && a.slice >= 0 && a.slice < int(b->slices.size()))
            setScrollOffset(int(std::lround(textTop(a.index) + b->slices[size_t(a.slice)].top - a.sliceOffset)));
        else
            setScrollOffset(int(std::lround(slotTop(a.index) - a.offset)));
    }
}

void ThreadMessageView::scrollToBottom()
{
    relayout();
    startPass();
    // The last screenful is laid out before the end is known.
    const qreal screen = height();
    if (layOutEnd(screen)) {
        const QScopedValueRollback guard(m_ensuring, true);
        settle();
    }
    const int target = m_maxOffset;
    stopScroll();
    if (m_offset == target || Motion::reduced()) {
        setScrollOffset(target);
        return;
    }
    // From further up, the scroll starts a screen above the end: what lies between is never shown.
    m_toEnd = true;
    QVariantAnimation* scroll = scrollAnimation();
    scroll->setStartValue(std::max(m_offset, target - int(screen)));
    scroll->setEndValue(target);
    scroll->start();
}

void ThreadMessageView::resizeEvent(QResizeEvent* event)
{
    // Judged on the range of the old size: a thread shown to its end (the newest message) stays at
    // its end when the area grows or shrinks, as when the draft card below it appears or grows;
    // else the bubble at the top of the screen stays there.
    const Anchor kept = anchor();
    QWidget::resizeEvent(event);
    {
        const QScopedValueRollback guard(m_ensuring, true);
        relayout();
        // Deep in a long text, the screen keeps its slice: the bubble stands at estimated heights
        // until the slices on screen are laid out (next), the rest in later passes.
        if (kept.slice >= 0 && m_bubbles[size_t(kept.index)] && !isLaidOut(kept.index)) place(kept.index);
        updateRange();
        restore(kept);
    }
    follow();
}

void ThreadMessageView::relayout()
{
    const int width = this->width();
    if (width == m_laidOutWidth) return;
    m_laidOutWidth = width;
    ++m_generation;
    m_maxBubble = std::max<qreal>(60, std::min(width * kMaxWidthShare, width - 2 * kSideMargin));
    // The average so far stays the estimate until bubbles are laid out in the new width. A thread
    // just given, with nothing laid out, already has empty sums of its size.
    if (!m_slots.untouched() || m_slots.size() != m_messages.size()) m_slots.reset(int(m_messages.size()));
}

void ThreadMessageView::layItem(int index, qreal top, qreal bottom)
{
    std::unique_ptr<Bubble>& slot = m_bubbles[size_t(index)];
    const ThreadMessage& m = m_messages.at(index);
    if (!slot) {
        slot = std::make_unique<Bubble>();
        Bubble& b = *slot;
        b.run = runFlags(m_messages, index);
        b.footer = footerOf(m, b.run.last, m_instagram);
        if (m.hasMedia) b.media = shaped(captionFont(), mediaMark(m));
        const auto piece = [&](const QFont& font, const QString& text, const QColor& color) {
            b.pieces.push_back({shaped(font, text), &font, color});
        };
        const auto glyph = [&](Icon icon, const QColor& color) { piece(glyphFont(), Icons::text(icon), color); };
        switch (b.footer) {
        case Footer::None:
            break;
        case Footer::AutoSent:
            glyph(Icon::aiAssistant, AppColors::green);
            piece(autoSentFont(), QStringLiteral("Sent automatically"), AppColors::green);
            break;
        case Footer::IgStatus:
            switch (igStatusOf(m.status)) {
            case IgStatus::Sent:
                glyph(Icon::sentCheck, AppColors::green);
                break;
            case IgStatus::Failed:
                glyph(Icon::failure, AppColors::rose);
                piece(timeFont(), QStringLiteral("Failed"), AppColors::rose);
                break;
            case IgStatus::Sending:
                glyph(Icon::pending, AppColors::muted);
                piece(timeFont(), QStringLiteral("Sending…"), AppColors::muted);
                break;
            case IgStatus::None:
                break;
            }
            break;
        case Footer::Time:
            break;
        }
        if (b.footer != Footer::None) {
            // Read only for a footer (most bubbles of a run have none); the footer keeps it shaped.
            if (const QString time = bubbleTime(m.at); !time.isEmpty()) piece(timeFont(), time, AppColors::muted);
        }
        qreal w = 0, h = 0;
        for (const Bubble::Piece& p : b.pieces) {
            w += p.shaped.size.width();
            h = std::max(h, p.shaped.size.height());
        }
        if (b.pieces.size() > 1) w += kPieceGap * qreal(b.pieces.size() - 1);
        b.footerSize = {std::ceil(w), std::ceil(h)};
    }
    Bubble& b = *slot;
    if (b.generation == m_generation && !b.pending) return;
    // A bubble coming into view shows at least its first piece whatever the pass's time; one laid
    // out already goes on only within it.
    bool first = b.generation != m_generation;
    if (!first) m_slots.add(index, -b.slot(), -1);
    b.generation = -1;
    if (!m.text.isEmpty()) {
        if (b.slices.empty()) {
            // Read over the whole text, as the thread's direction is.
            b.rightAligned = ccDirOf(m.text) == Qt::RightToLeft;
            // A long text shown further in a bubble before (the thread given again) is shown as far.
            const QStringView all(m.text);
            const qsizetype revealed = m_revealed.value(revealKey(m.text), 0);
            qsizetype from = 0;
            do {
                TextSlice& s = b.slices.emplace_back();
                s.from = from;
                s.end = from = TextCut::pieceEnd(all, from, kSliceCodePoints, kSliceWindow);
                s.reached = std::min(s.end, revealed);
                s.shownEnd = s.from;
            } while (from < revealed);
            if (revealed == 0) askSlice(b, b.slices.front(), m.text, first);
        }
        // The slices that meet the band, as far as they were shown; the rest at estimated heights.
        const qreal lineWidth = m_maxBubble - kPadLeft - kPadRight;
        qreal y = textTop(index);
        for (TextSlice& s : b.slices) {
            measure(s, lineWidth);
            if (y <= bottom && y + s.height >= top && (s.generation != m_generation || s.shownEnd < s.reached)) {
                laySlice(b, s, m.text, s.reached, first);
                measure(s, lineWidth);
            }
            y += s.height;
        }
    }
    place(index);
}

void ThreadMessageView::measure(TextSlice& s, qreal lineWidth) const
{
    if (s.generation == m_generation) {
        // Lines laid out, and what is left to lay out again at the rate of those.
        const qreal laid = s.pieces.empty() ? 0 : s.pieces.back().top + s.pieces.back().size.height();
        s.height = laid;
        if (s.shownEnd < s.reached && s.shownEnd > s.from)
            s.height += std::round(laid * qreal(s.reached - s.shownEnd) / qreal(s.shownEnd - s.from));
    } else if (s.measuredAt != lineWidth) {
        // As tall as before for the same area of text; a slice never laid out by its length.
        static const QFontMetricsF fm(textFont());
        s.height = s.measuredAt > 0 ? std::round(s.height * s.measuredAt / lineWidth)
                                    : std::ceil(qreal(s.reached - s.from) * fm.averageCharWidth() / lineWidth) * fm.lineSpacing();
        s.width = s.measuredAt > 0 ? std::min(s.width, lineWidth) : lineWidth;
    }
    s.measuredAt = lineWidth;
}

void ThreadMessageView::place(int index)
{
    Bubble& b = *m_bubbles[size_t(index)];
    const ThreadMessage& m = m_messages.at(index);
    const qreal maxContent = m_maxBubble - kPadLeft - kPadRight;
    qreal contentW = 0, contentH = 0;
    if (b.media) {
        contentW = std::max(contentW, b.media->size.width() + 16);
        contentH += mediaHeight();
    }
    qreal textH = 0;
    b.pending = false;
    for (TextSlice& s : b.slices) {
        measure(s, maxContent);
        s.top = textH;
        textH += s.height;
        contentW = std::max(contentW, s.width);
        b.pending = b.pending || s.generation != m_generation || s.shownEnd < s.reached;
    }
    b.textHeight = textH;
    contentH += textH;
    b.more = !b.slices.empty() && (b.slices.back().end < m.text.size() || shownOf(b.slices.back()) < b.slices.back().end);
    qreal moreTop = 0;
    const Shaped& more = shaped(moreFont(), showMoreText());
    if (b.more) {
        moreTop = contentH + kMoreGap;
        contentW = std::max(contentW, more.size.width());
        contentH = moreTop + more.size.height();
    }
    if (!b.pieces.empty()) {
        contentW = std::max(contentW, b.footerSize.width());
        contentH += kFooterGap + b.footerSize.height();
    }
    contentW = std::min(std::max<qreal>(std::ceil(contentW), 8), maxContent);
    // The text keeps the lines it was broken into at the widest bubble (each fits the bubble's own
    // width, which is at least its widest line); lines aligned to the right stand that much further
    // left when drawn, so the text is shaped once per width.
    b.textShift = maxContent - contentW;
    // Whole pixels, so its fills are plain rectangles, and every slot's top stands on a whole pixel:
    // bubbles laid out off the screen then move what it shows by whole pixels, as the scroll does.
    b.width = std::ceil(contentW + kPadLeft + kPadRight);
    b.height = std::ceil(contentH + kPadTop + kPadBottom);
    // On the text's own start side.
    b.moreRect = b.more ? QRectF(b.rightAligned ? b.width - kPadRight - more.size.width() : kPadLeft, kPadTop + moreTop,
                                 more.size.width(), more.size.height())
                        : QRectF();
    // Inbound bubbles stand at the start side of the thread, the others at its end side.
    const bool atLeft = m.isInbound() == (m_direction == Qt::LeftToRight);
    b.x = atLeft ? kSideMargin : m_laidOutWidth - kSideMargin - b.width;

    b.generation = m_generation;
    m_slots.add(index, b.slot(), 1);
    if (b.pending) {
        if (!std::exchange(b.queued, true)) m_unfinished.push_back(index);
        if (!m_goOn.isActive()) m_goOn.start(0, this);
    }
}

qsizetype ThreadMessageView::shownOf(const TextSlice& s) const { return s.generation == m_generation ? s.shownEnd : s.reached; }

qreal ThreadMessageView::textTop(int index) const
{
    return slotTop(index) + gapOf(index) + kPadTop + (m_messages.at(index).hasMedia ? mediaHeight() : 0);
}

bool ThreadMessageView::pendingWithin(int index, qreal top, qreal bottom) const
{
    const Bubble* b = laidBubble(index);
    if (!b || !b->pending) return false;
    qreal y = textTop(index);
    for (const TextSlice& s : b->slices) {
        if (y > bottom) break;
        if (y + s.height >= top && (s.generation != m_generation || s.shownEnd < s.reached)) return true;
        y += s.height;
    }
    return false;
}

void ThreadMessageView::laySlice(const Bubble& b, TextSlice& s, const QString& text, qsizetype goal, bool& first)
{
    if (s.generation != m_generation) {
        // Another width breaks every line elsewhere: the slice is laid out again from its start.
        s.pieces.clear();
        s.shownEnd = s.from;
        s.width = 0;
        s.generation = m_generation;
    }
    while (s.shownEnd < goal && (std::exchange(first, false) || withinBudget()))
        if (!addPiece(b, s, text)) break;
}

void ThreadMessageView::askSlice(const Bubble& b, TextSlice& s, const QString& text, bool& first)
{
    const qsizetype was = s.reached;
    s.reached = s.end;
    laySlice(b, s, text, s.end, first);
    s.reached = std::max(was, s.shownEnd);
}

bool ThreadMessageView::addPiece(const Bubble& b, TextSlice& s, const QString& text)
{
    const QStringView all = QStringView(text).first(s.end);
    const qreal lineWidth = m_maxBubble - kPadLeft - kPadRight;
    int n = s.from == 0 && s.pieces.empty() ? kFirstPieceCodePoints : kPieceCodePoints;
    while (s.shownEnd < s.end) {
        const qsizetype end = TextCut::pieceEnd(all, s.shownEnd, n, 0);
        const QStringView source = all.sliced(s.shownEnd, end - s.shownEnd);
        const bool last = end == s.end;
        // Control characters would draw as boxes; a layout breaks lines only at a line separator,
        // not at a newline.
        QString piece = ShownName::lines(source.toString());
        if (piece.isEmpty()) {
            s.shownEnd = end;
            continue;
        }
        const bool cleaned = piece.size() != source.size();
        if (piece.contains(u'\n')) piece.replace(u'\n', QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(piece, textFont());
        layout->setTextOption(textOption(b.rightAligned ? Qt::RightToLeft : Qt::LeftToRight));
        // Keeps the shaped glyphs after the layout, for the paints (else each one shapes again).
        layout->setCacheEnabled(true);
        const double begun = threadCpuMs();
        layout->beginLayout();
        qreal h = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition({0, h});
            h += line.height();
        }
        layout->endLayout();
        ++m_piecesLaidOut;
        const qsizetype codePoints = piece.size() - std::count_if(piece.cbegin(), piece.cend(), [](QChar c) { return c.isLowSurrogate(); });
        m_msPerCodePoint = std::max(m_msPerCodePoint, (threadCpuMs() - begun) / double(std::max<qsizetype>(1, codePoints)));
        int shown = layout->lineCount();
        if (!last) {
            // The text goes on past the piece, and so may its last line: the next piece starts with
            // that line. A piece of one line is laid out longer (a line of no more is cut there).
            if (shown == 1 && n < kLongestPiece) {
                n *= kPieceGrowth;
                continue;
            }
            if (shown > 1) --shown;
        } else if (end < text.size() && shown > 1 && layout->lineAt(shown - 1).textLength() == 0) {
            --shown;  // the slice ends with a line break: the next slice starts a line anyway
        }
        qreal w = 0;
        for (int i = 0; i < shown; ++i) w = std::max(w, layout->lineAt(i).naturalTextWidth());
        const QTextLine lastShown = layout->lineAt(shown - 1);
        const qreal height = lastShown.y() + lastShown.height();
        if (shown < layout->lineCount()) {
            const int next = layout->lineAt(shown).textStart();
            layout->lineAt(shown).setPosition({0, kHiddenLine});
            s.shownEnd += cleaned ? ShownName::linesSource(source, next) : next;
        } else {
            s.shownEnd = end;
        }
        TextSlice::Piece& made = s.pieces.emplace_back();
        made.top = s.pieces.size() > 1 ? s.pieces[s.pieces.size() - 2].top + s.pieces[s.pieces.size() - 2].size.height() : 0;
        made.size = QSizeF(w, height);
        made.layout = std::move(layout);
        s.width = std::max(s.width, w);
        return true;
    }
    return false;
}

void ThreadMessageView::startPass()
{
    m_passEnd = threadCpuMs() + kPassBudgetMs;
    m_msPerCodePoint = 0;
}

bool ThreadMessageView::withinBudget() const { return threadCpuMs() + m_msPerCodePoint * kPieceCodePoints < m_passEnd; }

qsizetype ThreadMessageView::shownLength(int index) const
{
    const Bubble* b = laidBubble(index);
    return b && !b->slices.empty() ? shownOf(b->slices.back()) : 0;
}

QStringList ThreadMessageView::shownLines(int index) const
{
    QStringList lines;
    const Bubble* b = laidBubble(index);
    if (!b) return lines;
    for (const TextSlice& s : b->slices) {
        if (s.generation != m_generation) break;
        for (const TextSlice::Piece& piece : s.pieces)
            for (int i = 0; i < piece.layout->lineCount(); ++i) {
                const QTextLine line = piece.layout->lineAt(i);
                if (line.y() < kHiddenLine) lines << piece.layout->text().mid(line.textStart(), line.textLength());
            }
    }
    return lines;
}

QString ThreadMessageView::showMoreText() { return QStringLiteral("Show more"); }

bool ThreadMessageView::showMore(int index)
{
    const Bubble* laid = laidBubble(index);
    if (!laid || !laid->more) return false;
    // What stands at the top of the screen stays there: the text grows below it, even at the end.
    Anchor kept = anchor();
    kept.end = false;
    Bubble& b = *m_bubbles[size_t(index)];
    const QString& text = m_messages.at(index).text;
    startPass();
    m_slots.add(index, -b.slot(), -1);
    // A slice cut short by a pass's time goes on first.
    TextSlice* s = &b.slices.back();
    if (const qsizetype end = s->end; shownOf(*s) >= end) {
        TextSlice& next = b.slices.emplace_back();
        next.from = next.reached = next.shownEnd = end;
        next.end = TextCut::pieceEnd(QStringView(text), next.from, kSliceCodePoints, kSliceWindow);
        s = &next;
    }
    bool first = true;
    askSlice(b, *s, text, first);
    if (const QString key = revealKey(text); !key.isEmpty()) m_revealed.insert(key, s->reached);
    {
        const QScopedValueRollback guard(m_ensuring, true);
        place(index);
        updateRange();
        restore(kept);
    }
    if (isVisible()) follow();
    update();
    return true;
}

int ThreadMessageView::showMoreAt(QPointF at) const
{
    const qreal y = at.y() + m_offset;
    const auto [first, last] = slotsWithin(y, y);
    for (int i = first; i < last; ++i) {
        const Bubble* b = laidBubble(i);
        if (!b || !b->more) continue;
        const QPointF origin(b->x, slotTop(i) + b->gap() - m_offset);
        // A little room around the words, as a link has.
        if (b->moreRect.adjusted(-4, -4, 4, 4).translated(origin).contains(at)) return i;
    }
    return -1;
}

bool ThreadMessageView::layOutEnd(qreal span)
{
    bool laid = false;
    qreal filled = kEndMargin;
    for (int i = int(m_messages.size()) - 1; i >= 0 && filled < span; --i) {
        const qreal end = m_slots.total(m_estimate);
        if (!isLaidOut(i) || pendingWithin(i, end - span, end)) {
            layItem(i, end - span, end);
            laid = true;
        }
        filled += slotHeight(i);
    }
    return laid;
}

void ThreadMessageView::settle()
{
    if (m_slots.laidCount() > 0) m_estimate = std::round(m_slots.laidHeight() / m_slots.laidCount());
    updateRange();
}

void ThreadMessageView::updateRange()
{
    m_contentHeight = m_messages.isEmpty() ? 0 : int(std::ceil(m_slots.total(m_estimate) + kEndMargin));
    const int max = std::max(0, m_contentHeight - height());
    if (max == m_maxOffset) return;
    m_maxOffset = max;
    update(barStrip(width(), height(), layoutDirection()));  // the handle's length and place
    if (m_offset > max) setScrollOffset(max);
}

std::pair<int, int> ThreadMessageView::slotsWithin(qreal top, qreal bottom) const
{
    const int count = int(m_messages.size());
    const int first = std::min(m_slots.at(top, m_estimate), count);
    int last = first;
    for (qreal y = first < count ? slotTop(first) : 0; last < count && y <= bottom; ++last) y += slotHeight(last);
    return {first, last};
}

bool ThreadMessageView::screenLaidOut() const
{
    const auto [first, last] = slotsWithin(m_offset, m_offset + height());
    for (int i = first; i < last; ++i)
        if (!isLaidOut(i)) return false;
    return first < last;
}

void ThreadMessageView::ensureShown(qreal above, qreal below)
{
    if (m_ensuring || m_messages.isEmpty()) return;
    const QScopedValueRollback guard(m_ensuring, true);
    startPass();
    relayout();
    const qreal screen = std::max(1, height());
    // A few rounds at most: each lays out what the last one's estimates put near the view.
    for (int round = 0; round < 8; ++round) {
        const Anchor kept = anchor();
        if (kept.end) {
            // At the end the screen is filled from the last bubble up, so no bubble is laid out that
            // taller neighbours then push above the screen.
            if (!layOutEnd(screen + above)) break;
            settle();
            restore(kept);
            continue;
        }
        const qreal top = m_offset;
        const auto [first, last] = slotsWithin(top - above, top + screen + below);
        bool laid = false;
        const qreal bandTop = top - above, bandBottom = top + screen + below;
        for (int i = first; i < last; ++i) {
            if (isLaidOut(i) && !pendingWithin(i, bandTop, bandBottom)) continue;
            layItem(i, bandTop, bandBottom);
            laid = true;
        }
        if (!laid) break;
        settle();
        restore(kept);
    }
}

void ThreadMessageView::follow()
{
    ensureShown();
    m_around.start(0, this);
}

void ThreadMessageView::goOn()
{
    m_goOn.stop();
    const QScopedValueRollback guard(m_ensuring, true);
    const Anchor kept = anchor();
    startPass();
    // A pass goes on with the first bubble whatever the time, with the others while it has time.
    std::vector<int> list;
    list.swap(m_unfinished);
    bool first = true;
    for (const int i : list) {
        Bubble* b = i < int(m_bubbles.size()) ? m_bubbles[size_t(i)].get() : nullptr;
        if (!b) continue;
        if (b->generation != m_generation || !b->pending) {
            b->queued = false;  // laid out again when it comes into view
        } else if (!std::exchange(first, false) && !withinBudget()) {
            m_unfinished.push_back(i);
        } else {
            b->queued = false;
            layItem(i);
        }
    }
    settle();
    restore(kept);
    update();
    if (!m_unfinished.empty()) m_goOn.start(0, this);
}

bool ThreadMessageView::event(QEvent* event)
{
    // The view draws everything in the theme's own fonts and colours and uses none of the style's, so
    // it is not polished: matching the app's style sheet against it costs a good part of an open.
    if (event->type() == QEvent::Polish) return true;
    return QWidget::event(event);
}

void ThreadMessageView::paintEvent(QPaintEvent* event)
{
    ensureShown();
    QPainter p(this);
    if (m_backdrop) {
        p.save();
        m_backdrop(p, event->region());
        p.restore();
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal scrolled = m_offset;
    const QRectF visible = QRectF(event->rect()).translated(0, scrolled);
    const auto [first, last] = slotsWithin(visible.top(), visible.bottom());
    qreal y = first < last ? slotTop(first) : 0;
    for (int i = first; i < last; ++i) {
        if (const Bubble* b = laidBubble(i)) {
            paintBubble(p, m_messages.at(i), *b, QPointF(b->x, y + b->gap() - scrolled), event->rect());
            y += b->slot();
        } else {
            y += m_estimate;
        }
    }
    if (event->rect().intersects(barStrip(width(), height(), layoutDirection()))) paintBar(p);
}

QRectF ThreadMessageView::barHandle() const
{
    if (m_maxOffset <= 0) return {};
    const QRect strip = barStrip(width(), height(), layoutDirection());
    const qreal track = strip.height() - 2 * kBarEndMargin;
    if (track <= 0) return {};
    const qreal page = height();
    const qreal length = std::round(std::clamp(track * page / (m_maxOffset + page), std::min(kHandleMin, track), track));
    const qreal y = std::round(kBarEndMargin + (track - length) * m_offset / m_maxOffset);
    return QRectF(strip.left() + (kBarWidth - kHandleWidth) / 2, y, kHandleWidth, length);
}

bool ThreadMessageView::onBar(QPointF at) const
{
    return m_maxOffset > 0 && barStrip(width(), height(), layoutDirection()).contains(at.toPoint());
}

void ThreadMessageView::paintBar(QPainter& p) const
{
    const QRectF h = barHandle();
    if (h.isEmpty()) return;
    const bool lit = m_drag || m_barHovered;
    const QColor color = handleColor(lit);
    const qreal r = kHandleWidth / 2;
    // Half discs at the ends, the straight part between them in slices (one tall antialiased shape
    // would go to Qt's worker threads). The ends come from a disc drawn once, as the corners do.
    if (h.height() < 2 * r) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(handleEnds(h));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QImage& disc = handleDisc(lit, dpr);
    const qreal half = disc.height() / 2.0;
    p.drawImage(h.topLeft(), disc, QRectF(0, 0, disc.width(), half));
    p.drawImage(QPointF(h.left(), h.bottom() - r), disc, QRectF(0, half, disc.width(), half));
    p.setRenderHint(QPainter::Antialiasing, false);  // a plain fill (see paintBackground)
    fillSliced(p, h.adjusted(0, r, 0, -r), color);
    p.setRenderHint(QPainter::Antialiasing, true);
}

void ThreadMessageView::wheelEvent(QWheelEvent* event)
{
    // A notch moves as far as a scroll bar's wheel step: the system's lines per notch, 24 px each.
    const qreal dy = !event->pixelDelta().isNull()
                         ? event->pixelDelta().y()
                         : event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * kScrollStep;
    if (m_maxOffset <= 0 || dy == 0) {
        event->ignore();
        return;
    }
    m_wheelRest += dy;
    const int whole = int(m_wheelRest);
    m_wheelRest -= whole;
    stopScroll();
    setScrollOffset(m_offset - whole);
    event->accept();
}

void ThreadMessageView::keyPressEvent(QKeyEvent* event)
{
    int to = m_offset;
    if (event->matches(QKeySequence::MoveToPreviousPage)) to -= height();
    else if (event->matches(QKeySequence::MoveToNextPage)) to += height();
    else if (event->key() == Qt::Key_Up) to -= kScrollStep;
    else if (event->key() == Qt::Key_Down) to += kScrollStep;
    else if (event->key() == Qt::Key_Home) to = 0;
    else if (event->key() == Qt::Key_End) to = m_maxOffset;
    else return QWidget::keyPressEvent(event);
    stopScroll();
    setScrollOffset(to);
    event->accept();
}

void ThreadMessageView::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (event->button() == Qt::LeftButton && showMore(showMoreAt(at))) return event->accept();
    if (event->button() != Qt::LeftButton || !onBar(at)) return QWidget::mousePressEvent(event);
    stopScroll();
    const QRectF handle = barHandle();
    // On the handle it drags; above or below it, a page at a time.
    if (at.y() >= handle.top() && at.y() <= handle.bottom()) m_drag = std::pair{at.y(), m_offset};
    else setScrollOffset(m_offset + (at.y() < handle.top() ? -height() : height()));
    update(barStrip(width(), height(), layoutDirection()));
    event->accept();
}

void ThreadMessageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (m_drag) {
        const qreal room = height() - 2 * kBarEndMargin - barHandle().height();
        if (room > 0) setScrollOffset(m_drag->second + int(std::lround((at.y() - m_drag->first) * m_maxOffset / room)));
        event->accept();
        return;
    }
    const QRectF handle = barHandle();
    const bool hovered = onBar(at) && at.y() >= handle.top() && at.y() <= handle.bottom();
    if (hovered != m_barHovered) {
        m_barHovered = hovered;
        update(barStrip(width(), height(), layoutDirection()));
    }
    QWidget::mouseMoveEvent(event);
}

void ThreadMessageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_drag.reset();
    update(barStrip(width(), height(), layoutDirection()));
    event->accept();
}

void ThreadMessageView::leaveEvent(QEvent* event)
{
    if (std::exchange(m_barHovered, false)) update(barStrip(width(), height(), layoutDirection()));
    QWidget::leaveEvent(event);
}

void ThreadMessageView::paintBubble(QPainter& p, const ThreadMessage& m, const Bubble& b, QPointF at,
                                    const QRect& dirty) const
{
    at = QPointF(std::round(at.x()), std::round(at.y()));
    const bool in = m.isInbound();
    // The bottom corner on the bubble's own side is the tail of a run's last bubble.
    const bool ownSideLeft = in == (m_direction == Qt::LeftToRight);
    const qreal tail = b.run.last ? kTailRadius : kRadius;
    paintBackground(p, in, QRectF(at, QSizeF(b.width, b.height)), ownSideLeft ? tail : kRadius,
                    ownSideLeft ? kRadius : tail);

    const QRectF content = QRectF(at, QSizeF(b.width, b.height)).adjusted(kPadLeft, kPadTop, -kPadRight, -kPadBottom);
    const bool rtl = m_direction == Qt::RightToLeft;
    qreal y = content.top();
    if (b.media) {
        const qreal h = mediaHeight();
        const Shaped& icon = mediaIcon();
        const qreal iconLeft = rtl ? content.right() - 12 : content.left();
        p.setFont(glyphFont());
        p.setPen(AppColors::muted);
        drawShaped(p, QPointF(iconLeft + (12 - icon.size.width()) / 2, y), h, icon.text, icon.size);
        p.setFont(captionFont());
        const qreal textLeft = rtl ? content.right() - 16 - b.media->size.width() : content.left() + 16;
        drawShaped(p, QPointF(textLeft, y), h, b.media->text, b.media->size);
        y += h;
    }
    if (!b.slices.empty()) {
        static const QPen ink(AppColors::ink);
        p.setPen(ink);
        // Lines away from what is repainted are skipped (the top bubble's lines above the screen);
        // the margin keeps marks that stand out of their line.
        const QRectF lines = QRectF(dirty).adjusted(0, -kLineMargin, 0, kLineMargin);
        const qreal left = content.left() - (b.rightAligned ? b.textShift : 0);
        for (const TextSlice& s : b.slices) {
            const qreal sliceTop = y + s.top;
            if (sliceTop > lines.bottom()) break;
            if (sliceTop + s.height < lines.top() || s.generation != m_generation) continue;
            for (const TextSlice::Piece& piece : s.pieces) {
                const qreal top = sliceTop + piece.top;
                if (top > lines.bottom()) break;
                if (top + piece.size.height() < lines.top()) continue;
                GlyphImages::draw(p, *piece.layout, QPointF(left, top), lines);
            }
        }
        y += b.textHeight;
    }
    if (b.more) {
        const Shaped& more = shaped(moreFont(), showMoreText());
        p.setFont(moreFont());
        p.setPen(AppColors::green);
        p.drawStaticText(at + b.moreRect.topLeft(), more.text);
        y = at.y() + b.moreRect.bottom();
    }
    if (b.pieces.empty()) return;
    y += kFooterGap;
    // Aligned to the end side of the thread, pieces in reading order.
    const qreal h = b.footerSize.height();
    qreal x = rtl ? content.left() + b.footerSize.width() : content.right() - b.footerSize.width();
    for (const Bubble::Piece& piece : b.pieces) {
        const qreal w = piece.shaped.size.width();
        p.setFont(*piece.font);
        p.setPen(piece.pen);
        drawShaped(p, QPointF(rtl ? x - w : x, y), h, piece.shaped.text, piece.shaped.size);
        x += rtl ? -(w + kPieceGap) : (w + kPieceGap);
    }
}

void ThreadMessageView::paintBackground(QPainter& p, bool inbound, const QRectF& r, qreal bottomLeft,
                                        qreal bottomRight) const
{
    // The corners come from small bubbles drawn once; the straight parts are rectangles. Drawn as
    // one antialiased path, a bubble's many lines would go to Qt's worker threads.
    const QColor& line = lineColor(inbound);
    const QColor& fill = fillColor(inbound);
    const qreal w = r.width(), h = r.height();
    if (w < 2 * kRadius + 2 || h < 2 * kRadius + 2) {  // too small for whole corners
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        p.drawPath(roundedPath(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius, bottomRight, bottomLeft));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QColor& edgeFill = edgeColor(inbound);
    const struct Corner {
        qreal radius;
        bool right, bottom;
    } corners[] = {{kRadius, false, false}, {kRadius, true, false}, {bottomLeft, false, true}, {bottomRight, true, true}};
    for (const Corner& c : corners) {
        const qreal size = c.radius + 1;
        const QImage& source = cornerSource(inbound, c.radius, dpr);
        const qreal side = source.width() / dpr;
        const QRectF from((c.right ? side - size : 0) * dpr, (c.bottom ? side - size : 0) * dpr, size * dpr, size * dpr);
        p.drawImage(QPointF(r.left() + (c.right ? w - size : 0), r.top() + (c.bottom ? h - size : 0)), source, from);
    }
    // The rest is whole-pixel rectangles: without antialiasing each is a plain fill, where with it
    // every rectangle would be rasterised as a shape.
    p.setRenderHint(QPainter::Antialiasing, false);
    const qreal top = kRadius + 1;  // both top corners are round
    const qreal bl = bottomLeft + 1, br = bottomRight + 1;
    const auto edge = [&](const QRectF& e) {
        if (e.width() <= 0 || e.height() <= 0) return;
        fillSliced(p, e.translated(r.topLeft()), edgeFill);
    };
    edge(QRectF(top, 0, w - 2 * top, 1));
    edge(QRectF(bl, h - 1, w - bl - br, 1));
    edge(QRectF(0, top, 1, h - top - bl));
    edge(QRectF(w - 1, top, 1, h - top - br));
    const auto inside = [&](qreal x0, qreal y0, qreal x1, qreal y1) {
        if (x1 > x0 && y1 > y0) fillSliced(p, QRectF(r.left() + x0, r.top() + y0, x1 - x0, y1 - y0), fill);
    };
    // Between the top corners, then full rows down to the higher bottom corner, then the rows beside
    // the bottom corners.
    inside(top, 1, w - top, top);
    const qreal low = std::max(bl, br);
    inside(1, top, w - 1, h - low);
    for (qreal y = h - low; y < h - 1;) {
        const qreal next = std::min({y < h - bl ? h - bl : h - 1, y < h - br ? h - br : h - 1});
        inside(y >= h - bl ? bl : 1, y, w - (y >= h - br ? br : 1), next);
        y = next;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
}
