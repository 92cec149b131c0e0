#include "widgets/cc_common.h"

#include "platform/motion.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

namespace {
struct UnitRange {
    char16_t from, to;
};
// The right-to-left blocks, compared unit by unit (every block lies in the BMP, so a surrogate never
// matches). U+FEFF closes the last block, so the byte-order mark counts as right to left.
constexpr UnitRange _rtlChars[] = {
    {0x0590, 0x05FF},  // Hebrew
    {0x0600, 0x06FF},  // Arabic
    {0x0750, 0x077F},  // Arabic Supplement
    {0x08A0, 0x08FF},  // Arabic Extended-A
    {0xFB50, 0xFDFF},  // Arabic Presentation Forms-A
    {0xFE70, 0xFEFF},  // Arabic Presentation Forms-B
};

bool rtlUnit(char16_t u)
{
    if (u < 0x0590) return false;
    for (const UnitRange& r : _rtlChars)
        if (u >= r.from && u <= r.to) return true;
    return false;
}

// Whether any unit lies in the span of the right-to-left blocks (0590-08FF or FB50-FEFF), with no
// early exit, so that the compiler can check a whole block of units at once.
static_assert(_rtlChars[0].from == 0x0590 && _rtlChars[3].to == 0x08FF && _rtlChars[4].from == 0xFB50 &&
              _rtlChars[5].to == 0xFEFF, "the spans below hold every right-to-left block");
bool mayHoldRtl(const char16_t* units, qsizetype n)
{
    unsigned any = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned low = char16_t(units[i] - 0x0590) <= 0x08FF - 0x0590;
        const unsigned high = char16_t(units[i] - 0xFB50) <= 0xFEFF - 0xFB50;
        any |= low | high;
    }
    return any != 0;
}
} // namespace

// A bubble's text can be megabytes long: blocks with no unit in the blocks' span are passed over
// without the unit-by-unit comparison.
bool ccIsRtl(const QString& text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    constexpr qsizetype kBlock = 256;
    for (qsizetype at = 0; at < n; at += kBlock) {
        const qsizetype length = std::min(kBlock, n - at);
        if (!mayHoldRtl(units + at, length)) continue;
        if (std::any_of(units + at, units + at + length, rtlUnit)) return true;
    }
    return false;
}

Qt::LayoutDirection ccDirOf(const QString& text) { return ccIsRtl(text) ? Qt::RightToLeft : Qt::LeftToRight; }

namespace {
// The closing mark of an opening quotation mark, or 0.
char16_t closingQuote(char16_t opening)
{
    switch (opening) {
    case u'"': return u'"';
    case u'\u201C': return u'\u201D';
    case u'\u00AB': return u'\u00BB';
    default: return 0;
    }
}

// Calls `run` with each quoted run's inside (start, length) and `rest` with the text between.
template <typename Run, typename Rest>
void forEachQuote(const QString& text, Run run, Rest rest)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t close = closingQuote(text[i].unicode());
        if (!close) continue;
        const qsizetype end = text.indexOf(QChar(close), i + 1);
        if (end < 0) break;
        rest(from, i + 1 - from);
        run(i + 1, end - i - 1);
        from = end;
        i = end;
    }
    rest(from, text.size() - from);
}
}  // namespace

QString ccIsolateQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    forEachQuote(
        text, [&](qsizetype at, qsizetype n) { out += QChar(0x2068) + text.mid(at, n) + QChar(0x2069); },
        [&](qsizetype at, qsizetype n) { out += text.mid(at, n); });
    return out;
}

Qt::LayoutDirection ccSentenceDirOf(const QString& text)
{
    QString words;
    forEachQuote(text, [](qsizetype, qsizetype) {}, [&](qsizetype at, qsizetype n) { words += text.mid(at, n); });
    const bool hasLetter = std::any_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); });
    return hasLetter ? ccDirOf(words) : ccDirOf(text);
}

bool ccReduceMotion(const QWidget* context)
{
    Q_UNUSED(context);
    return Motion::reduced();
}

QWidget* ccEntrance(const QWidget* context, QWidget* child, int index)
{
    if (!child || ccReduceMotion(context)) return child;
    child->setGraphicsEffect(new EntranceEffect(child, index));
    return child;
}

EntranceEffect::Frame EntranceEffect::frameAt(int elapsedMs, int index)
{
    const int t = elapsedMs - qBound(0, index, kStaggerCap) * kStaggerMs;
    if (t <= 0) return {0, kRise};
    if (t >= kDurationMs) return {1, 0};
    const qreal progress = qreal(t) / kDurationMs;
    return {progress, kRise * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress))};
}

EntranceEffect::EntranceEffect(QWidget* target, int index) : QGraphicsEffect(target), m_target(target), m_index(qBound(0, index, kStaggerCap))
{
    target->installEventFilter(this);
    if (target->isVisible()) QTimer::singleShot(0, this, &EntranceEffect::start);
}

bool EntranceEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::Show && !m_started) start();
    if (watched == m_target && event->type() == QEvent::Resize) m_picture = QPixmap();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
        // What the operator does to the item, or to anything in it, shows at once: the picture is
        // taken again at the next frame, once the event has had its effect.
        if (!m_picture.isNull()) {
            m_picture = QPixmap();
            update();
        }
        break;
    default:
        break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void EntranceEffect::start()
{
    if (m_started) return;
    m_started = true;
    if (ccReduceMotion(m_target)) {
        finish();
        return;
    }
    for (QWidget* inside : m_target->findChildren<QWidget*>()) inside->installEventFilter(this);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(delayMs() + kDurationMs);
    m_animation->setDuration(delayMs() + kDurationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_frame = frameAt(v.toInt(), m_index);
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &EntranceEffect::finish);
    m_animation->start();
}

void EntranceEffect::finish()
{
    m_frame = {1, 0};
    update();
    // Removing the effect deletes it: do it once this call has returned.
    QTimer::singleShot(0, m_target, [target = m_target, self = QPointer<EntranceEffect>(this)] {
        if (target && self && target->graphicsEffect() == self) target->setGraphicsEffect(nullptr);
    });
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const { return rect.adjusted(0, 0, 0, kRise); }

void EntranceEffect::draw(QPainter* painter)
{
    if (m_frame.opacity <= 0) return;
    // Qt draws a widget's whole tree into a new picture on every call for its source, at each
    // frame of the entrance, for every row entering; the row rests as it is for those 400 ms.
    if (m_picture.isNull()) m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_pictureOffset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(m_frame.opacity);
    painter->drawPixmap(QPointF(m_pictureOffset) + QPointF(0, m_frame.offset), m_picture);
    painter->restore();
}
