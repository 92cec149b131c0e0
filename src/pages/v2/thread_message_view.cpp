#include "pages/v2/thread_message_view.h"

#include "platform/motion.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_common.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

constexpr qreal kSideMargin = 12;
constexpr qreal kPadLeft = 12, kPadTop = 8, kPadRight = 12, kPadBottom = 6;
constexpr qreal kGapFirst = 9, kGapOther = 2, kGapBelow = 1;
constexpr qreal kRadius = 16, kTailRadius = 5;
constexpr qreal kFooterGap = 3;
constexpr qreal kMaxWidthShare = 0.8;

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
const QFont& glyphFont()
{
    static const QFont f = Icons::font(11);
    return f;
}

QTextOption textOption(Qt::LayoutDirection dir)
{
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setTextDirection(dir);
    opt.setAlignment((dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    return opt;
}

// Lays the text out in lines of `width`; gives the widest line and the height.
QSizeF layoutText(QTextLayout& layout, qreal width)
{
    layout.beginLayout();
    qreal h = 0, w = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition({0, h});
        h += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    return {std::ceil(w), std::ceil(h)};
}

// One piece of a footer: a glyph or a text in its colour.
struct Piece {
    QString text;
    QFont font;
    QColor color;
    bool glyph = false;
};

// `time` is the bubble's time text, read once when the bubble is laid out.
QList<Piece> footerPieces(const ThreadMessage& m, ThreadMessageView::Footer footer, const QString& time)
{
    QList<Piece> pieces;
    const auto glyph = [](Icon icon, const QColor& c) { return Piece{Icons::text(icon), glyphFont(), c, true}; };
    switch (footer) {
    case ThreadMessageView::Footer::None:
        return pieces;
    case ThreadMessageView::Footer::AutoSent:
        pieces << glyph(Icon::aiAssistant, AppColors::green)
               << Piece{QStringLiteral("Sent automatically"), autoSentFont(), AppColors::green};
        break;
    case ThreadMessageView::Footer::IgStatus:
        switch (ThreadMessageView::igStatusOf(m.status)) {
        case ThreadMessageView::IgStatus::Sent:
            pieces << glyph(Icon::sentCheck, AppColors::green);
            break;
        case ThreadMessageView::IgStatus::Failed:
            pieces << glyph(Icon::failure, AppColors::rose) << Piece{QStringLiteral("Failed"), timeFont(), AppColors::rose};
            break;
        case ThreadMessageView::IgStatus::Sending:
            pieces << glyph(Icon::pending, AppColors::muted)
                   << Piece{QStringLiteral("Sending…"), timeFont(), AppColors::muted};
            break;
        case ThreadMessageView::IgStatus::None:
            break;
        }
        break;
    case ThreadMessageView::Footer::Time:
        break;
    }
    if (!time.isEmpty()) pieces << Piece{time, timeFont(), AppColors::muted};
    return pieces;
}

constexpr qreal kPieceGap = 4;

QSizeF footerSize(const QList<Piece>& pieces)
{
    qreal w = 0, h = 0;
    for (const Piece& p : pieces) {
        const QFontMetricsF fm(p.font);
        w += fm.horizontalAdvance(p.text);
        h = std::max(h, fm.height());
    }
    if (pieces.size() > 1) w += kPieceGap * (pieces.size() - 1);
    return {std::ceil(w), std::ceil(h)};
}

QSizeF mediaSize()
{
    const QFontMetricsF fm(captionFont());
    return {0, std::ceil(fm.height())};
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

} // namespace

ThreadMessageView::ThreadMessageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(24);
    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(kScrollMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    // Bubbles laid out on the way may have moved the end.
    connect(m_scroll, &QVariantAnimation::finished, this, [this] {
        if (std::exchange(m_toEnd, false)) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ensureShown(); });
}

ThreadMessageView::~ThreadMessageView() = default;

void ThreadMessageView::setMessages(const QList<ThreadMessage>& messages, Qt::LayoutDirection direction,
                                    bool instagram)
{
    if (messages == m_messages && direction == m_direction && instagram == m_instagram) return;
    // Appended messages (the usual live case) lay out only the new bubbles and the one before them,
    // whose run may have ended.
    int keep = 0;
    if (direction == m_direction && instagram == m_instagram && m_laidOutWidth == viewport()->width() &&
        m_items.size() == m_messages.size() && messages.size() >= m_messages.size() && !m_messages.isEmpty() &&
        std::equal(m_messages.cbegin(), m_messages.cend(), messages.cbegin()))
        keep = int(m_messages.size()) - 1;
    m_messages = messages;
    m_direction = direction;
    m_instagram = instagram;
    layoutFrom(keep);
    viewport()->update();
}

void ThreadMessageView::appendMessage(const ThreadMessage& message)
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const bool laidOut = m_laidOutWidth == viewport()->width() && m_items.size() == m_messages.size();
    m_messages.append(message);
    // The bubble before it stays as it was unless the new one continues its run, which moves its
    // footer; with another width everything is laid out anew when shown.
    int from = int(m_messages.size()) - 1;
    if (laidOut && from > 0 && m_messages[from - 1].isInbound() == message.isInbound()) --from;
    layoutFrom(laidOut ? from : 0);
    if (atEnd) bar->setValue(bar->maximum());
    ensureShown();
    if (atEnd) bar->setValue(bar->maximum());
    viewport()->update();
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
    QDateTime t = QDateTime::fromString(*at, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(*at, Qt::ISODate);
    if (!t.isValid()) return QString();
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(t.toLocalTime(), QStringLiteral("h:mm AP"));
}

int ThreadMessageView::scrollOffset() const { return verticalScrollBar()->value(); }
int ThreadMessageView::maxScrollOffset() const { return verticalScrollBar()->maximum(); }

QRectF ThreadMessageView::bubbleRect(int index) const
{
    if (index < 0 || index >= m_items.size()) return {};
    return m_items[index].bubble;
}

void ThreadMessageView::scrollToBottom()
{
    relayout();
    // The last screenful is laid out before the end is known.
    const auto [first, last] = itemsWithin(m_contentHeight - 1.5 * viewport()->height(), m_contentHeight);
    for (int i = first; i < last; ++i) layItem(i);
    if (first < last) placeFrom(first);
    const int target = verticalScrollBar()->maximum();
    m_scroll->stop();
    if (Motion::reduced() || verticalScrollBar()->value() == target) {
        verticalScrollBar()->setValue(target);
        return;
    }
    m_toEnd = true;
    m_scroll->setStartValue(verticalScrollBar()->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void ThreadMessageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Judged on the range of the old size: a thread shown to its end (the newest message) stays at
    // its end when the area grows or shrinks, as when the draft card below it appears or grows.
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    relayout();
    updateRange();
    if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    ensureShown();
    if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ThreadMessageView::relayout()
{
    if (viewport()->width() == m_laidOutWidth && m_items.size() == m_messages.size()) return;
    layoutFrom(0);
}

void ThreadMessageView::layoutFrom(int first)
{
    const int width = viewport()->width();
    m_laidOutWidth = width;
    first = std::clamp(first, 0, int(m_items.size()));
    m_items.resize(first);
    m_items.reserve(m_messages.size());
    const qreal maxBubble = std::max<qreal>(60, std::min(width * kMaxWidthShare, width - 2 * kSideMargin));
    const qreal maxContent = maxBubble - kPadLeft - kPadRight;
    // An estimate from the text's length in average characters; a bubble is laid out before it shows.
    const QFontMetricsF text(textFont());
    const qreal perLine = std::max<qreal>(1, std::floor(maxContent / std::max<qreal>(1, text.averageCharWidth())));
    const qreal footerHeight = kFooterGap + std::ceil(QFontMetricsF(timeFont()).height());
    for (int i = first; i < m_messages.size(); ++i) {
        const ThreadMessage& m = m_messages[i];
        Item item;
        item.run = runFlags(m_messages, i);
        item.footer = footerOf(m, item.run.last, m_instagram);
        qreal h = kPadTop + kPadBottom;
        if (m.hasMedia) h += mediaSize().height();
        if (!m.text.isEmpty()) h += std::ceil(std::ceil(qreal(m.text.size()) / perLine) * text.lineSpacing());
        if (item.footer != Footer::None) h += footerHeight;
        item.bubble = QRectF(kSideMargin, 0, maxBubble, h);
        m_items.append(item);
    }
    placeFrom(first);
}

void ThreadMessageView::layItem(int index)
{
    Item& item = m_items[index];
    const ThreadMessage& m = m_messages[index];
    const int width = m_laidOutWidth;
    const qreal maxBubble = std::max<qreal>(60, std::min(width * kMaxWidthShare, width - 2 * kSideMargin));
    const qreal maxContent = maxBubble - kPadLeft - kPadRight;
    qreal contentW = 0, contentH = 0;
    item.text.reset();
    item.textHeight = 0;
    if (m.hasMedia) {
        const QFontMetricsF fm(captionFont());
        contentW = std::max(contentW, fm.horizontalAdvance(mediaMark(m)) + 16);
        contentH += mediaSize().height();
    }
    if (!m.text.isEmpty()) {
        auto layout = std::make_shared<QTextLayout>(m.text, textFont());
        layout->setTextOption(textOption(ccDirOf(m.text)));
        const QSizeF s = layoutText(*layout, maxContent);
        item.textHeight = s.height();
        contentW = std::max(contentW, s.width());
        contentH += s.height();
        item.text = std::move(layout);
    }
    item.time = bubbleTime(m.at);
    const QList<Piece> pieces = footerPieces(m, item.footer, item.time);
    if (!pieces.isEmpty()) {
        const QSizeF f = footerSize(pieces);
        contentW = std::max(contentW, f.width());
        contentH += kFooterGap + f.height();
    }
    contentW = std::min(std::max<qreal>(contentW, 8), maxContent);
    // The text keeps the lines it was broken into at the widest bubble (each fits the bubble's own
    // width, which is at least its widest line); lines aligned to the right stand that much further
    // left when drawn, so the text is shaped once per width.
    item.textShift = maxContent - contentW;
    const qreal w = contentW + kPadLeft + kPadRight;
    const qreal h = contentH + kPadTop + kPadBottom;
    // Inbound bubbles stand at the start side of the thread, the others at its end side.
    const bool atLeft = m.isInbound() == (m_direction == Qt::LeftToRight);
    const qreal x = atLeft ? kSideMargin : width - kSideMargin - w;
    item.bubble = QRectF(x, item.bubble.top(), w, h);
    item.laid = true;
}

void ThreadMessageView::placeFrom(int first)
{
    qreal y = first > 0 ? m_items[first - 1].bubble.bottom() + kGapBelow : 0;
    for (int i = first; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        y += item.run.first ? kGapFirst : kGapOther;
        item.bubble.moveTop(y);
        y += item.bubble.height() + kGapBelow;
    }
    m_contentHeight = int(std::ceil(y + 8));
    updateRange();
}

std::pair<int, int> ThreadMessageView::itemsWithin(qreal top, qreal bottom) const
{
    const auto begin = std::lower_bound(m_items.cbegin(), m_items.cend(), top,
                                        [](const Item& item, qreal t) { return item.bubble.bottom() < t; });
    auto end = begin;
    while (end != m_items.cend() && end->bubble.top() <= bottom) ++end;
    return {int(begin - m_items.cbegin()), int(end - m_items.cbegin())};
}

void ThreadMessageView::ensureShown()
{
    if (m_ensuring || m_items.isEmpty()) return;
    m_ensuring = true;
    QScrollBar* bar = verticalScrollBar();
    const qreal screen = std::max(1, viewport()->height());
    // A few rounds at most: each lays out what the last one's estimates put near the view.
    for (int round = 0; round < 8; ++round) {
        const qreal top = bar->value();
        const bool atEnd = bar->value() >= bar->maximum() && bar->maximum() > 0;
        const auto [first, last] = itemsWithin(top - screen / 2, top + 1.5 * screen);
        int firstLaid = -1;
        for (int i = first; i < last; ++i) {
            if (m_items[i].laid) continue;
            if (firstLaid < 0) firstLaid = i;
            layItem(i);
        }
        if (firstLaid < 0) break;
        // The first bubble shown keeps its place on the screen.
        const int anchor = itemsWithin(top, top).first;
        const qreal before = anchor < m_items.size() ? m_items[anchor].bubble.top() : 0;
        placeFrom(firstLaid);
        if (atEnd) {
            bar->setValue(bar->maximum());
        } else if (anchor < m_items.size()) {
            bar->setValue(int(std::lround(top + m_items[anchor].bubble.top() - before)));
        }
    }
    m_ensuring = false;
}

void ThreadMessageView::updateRange()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

void ThreadMessageView::paintEvent(QPaintEvent* event)
{
    relayout();
    ensureShown();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal dy = -verticalScrollBar()->value();
    const QRectF visible = QRectF(event->rect()).translated(0, -dy);
    // Items are in vertical order: find the first visible one by binary search.
    auto it = std::lower_bound(m_items.cbegin(), m_items.cend(), visible.top(),
                               [](const Item& item, qreal top) { return item.bubble.bottom() < top; });
    for (; it != m_items.cend() && it->bubble.top() <= visible.bottom(); ++it)
        paintItem(p, m_messages[int(it - m_items.cbegin())], *it, dy);
}

void ThreadMessageView::paintItem(QPainter& p, const ThreadMessage& m, const Item& item, qreal dy) const
{
    const QRectF r = item.bubble.translated(0, dy);
    const bool in = m.isInbound();
    // The bottom corner on the bubble's own side is the tail of a run's last bubble.
    const bool ownSideLeft = in == (m_direction == Qt::LeftToRight);
    const qreal tail = item.run.last ? kTailRadius : kRadius;
    const QPainterPath path = roundedPath(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius,
                                          ownSideLeft ? kRadius : tail, ownSideLeft ? tail : kRadius);
    p.setPen(QPen(in ? AppColors::hairline : AppColors::withOpacity(AppColors::green, 0.28), 1));
    p.setBrush(in ? AppColors::panel : AppColors::withOpacity(AppColors::green, 0.15));
    p.drawPath(path);

    const QRectF content = r.adjusted(kPadLeft, kPadTop, -kPadRight, -kPadBottom);
    qreal y = content.top();
    if (m.hasMedia) {
        const qreal h = mediaSize().height();
        QRectF line(content.left(), y, content.width(), h);
        const bool rtl = m_direction == Qt::RightToLeft;
        const QRectF iconBox = rtl ? QRectF(line.right() - 12, y, 12, h) : QRectF(line.left(), y, 12, h);
        Icons::paint(p, iconBox, Icon::media, 11, AppColors::muted);
        p.setFont(captionFont());
        p.setPen(AppColors::muted);
        const QRectF textBox = rtl ? line.adjusted(0, 0, -16, 0) : line.adjusted(16, 0, 0, 0);
        p.drawText(textBox, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, mediaMark(m));
        y += h;
    }
    if (item.text) {
        p.setPen(AppColors::ink);
        const bool right = item.text->textOption().alignment() & Qt::AlignRight;
        item.text->draw(&p, QPointF(content.left() - (right ? item.textShift : 0), y));
        y += item.textHeight;
    }
    const QList<Piece> pieces = footerPieces(m, item.footer, item.time);
    if (pieces.isEmpty()) return;
    y += kFooterGap;
    const QSizeF size = footerSize(pieces);
    // Aligned to the end side of the thread, pieces in reading order.
    const bool rtl = m_direction == Qt::RightToLeft;
    qreal x = rtl ? content.left() + size.width() : content.right() - size.width();
    for (const Piece& piece : pieces) {
        const qreal w = QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        const QRectF box(rtl ? x - w : x, y, w, size.height());
        p.setFont(piece.font);
        p.setPen(piece.color);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, piece.text);
        x += rtl ? -(w + kPieceGap) : (w + kPieceGap);
    }
}
