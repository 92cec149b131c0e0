/*
 * Breaks plain text into lines with QTextLayout and paints each one in a box of the style's line
 * height, so the height told to a layout and the lines painted come from the same computation.
 * Setters that can alter the line breaks end in changed(), which drops the cached lines and
 * measured width; centring only repaints. sizeHint(), heightForWidth() and paintEvent() then
 * refill those caches on demand, which is why they are mutable.
 */
#include "widgets/text_block.h"

#include "utils/text_cut.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

TextBlock::TextBlock(const TextStyle& style, QWidget* parent) : QWidget(parent), m_style(style)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(m_style.font());
}

void TextBlock::setText(const QString& text)
{
    // Compared with the text as given, not as shown, so setting the same overlong text again also
    // does nothing.
    if (text == m_given) return;
    m_given = text;
    // A block shows a few thousand characters at most (a chat message holds no more); a longer text
    // from outside is cut with an ellipsis, as laying it out whole would hold the window.
    const qsizetype end = TextCut::pieceEnd(text, 0, kMaxShown, 256);
    m_text = end < text.size() ? text.first(end) + QChar(0x2026) : text;
    changed();
}

void TextBlock::setStyle(const TextStyle& style)
{
    m_style = style;
    setFont(m_style.font());
    changed();
}

void TextBlock::setDirection(Qt::LayoutDirection direction)
{
    m_direction = direction;
    setLayoutDirection(direction);
    changed();
}

void TextBlock::setMaxLines(int lines)
{
    m_maxLines = lines;
    changed();
}

void TextBlock::setCentered(bool centered)
{
    m_centered = centered;
    update();
}

void TextBlock::changed()
{
    // A default Laid has width -1, which no real width matches, so the next lines() call lays out
    // afresh.
    for (Laid& laid : m_laid) laid = Laid();
    m_natural = -1;
    updateGeometry();
    update();
}

QList<TextBlock::Line> TextBlock::lines(qreal width) const
{
    for (const Laid& laid : m_laid)
        if (laid.width == width) return laid.lines;
    // Slots are reused in turn: a fifth distinct width overwrites the one stored first.
    Laid& laid = m_laid[m_nextLaid];
    m_nextLaid = (m_nextLaid + 1) % kWidthsKept;
    laid = Laid{width, layOut(width)};
    return laid.lines;
}

QList<TextBlock::Line> TextBlock::layOut(qreal width) const
{
    QList<Line> out;
    const QFont f = m_style.font();
    QTextOption option;
    option.setTextDirection(m_direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(m_text, f);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max<qreal>(1, width));
        // With a limit of 3 this is reached once two lines are out. The rest is simplified()
        // first, so its line breaks become spaces and the elided text stays on one line.
        if (m_maxLines > 0 && out.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            const bool more = line.textStart() + line.textLength() < m_text.size();
            QString shown = m_text.mid(line.textStart(), line.textLength());
            if (more) shown = QFontMetricsF(f).elidedText(rest, Qt::ElideRight, width);
            out.append({shown.trimmed(), QFontMetricsF(f).horizontalAdvance(shown.trimmed())});
            break;
        }
        const QString piece = m_text.mid(line.textStart(), line.textLength());
        out.append({piece.endsWith(QLatin1Char('\n')) ? piece.chopped(1) : piece, line.naturalTextWidth()});
    }
    layout.endLayout();
    return out;
}

int TextBlock::heightForWidth(int width) const
{
    const qsizetype n = m_text.isEmpty() ? 1 : lines(width).size();
    return int(std::ceil(n * m_style.lineBox()));
}

QSize TextBlock::sizeHint() const
{
    if (m_natural < 0) m_natural = QFontMetricsF(m_style.font()).horizontalAdvance(m_text);
    // A text 950 wide on one line hints a width of 400 and the height of its wrapped lines.
    const int w = int(std::ceil(std::min<qreal>(m_natural, 400)));
    return {w, heightForWidth(w)};
}

QSize TextBlock::minimumSizeHint() const
{
    return {0, int(std::ceil(m_style.lineBox()))};
}

void TextBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_style.font());
    p.setPen(m_style.color);
    p.setLayoutDirection(m_direction);
    const qreal box = m_style.lineBox();
    qreal y = 0;
    for (const Line& line : lines(width())) {
        // Boxes stack at fractional heights and only the total is rounded up: three lines of 19.5
        // need 58.5, reported as 59.
        const QRectF r(0, y, width(), box);
        int align = Qt::AlignVCenter;
        if (m_centered) align |= Qt::AlignHCenter;
        else align |= (m_direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        p.drawText(r, align | Qt::TextSingleLine, line.text);
        y += box;
    }
}
