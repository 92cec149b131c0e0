#pragma once
// Helpers for tests of painted controls: reduced motion for one test, a real tap on whatever child
// stands under a point, and colour probes on painted images.
#include "platform/motion.h"

#include <QColor>
#include <QHash>
#include <QPaintEvent>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace testutil {

// Reduced motion for the life of the object; the previous setting comes back afterwards.
class ScopedReducedMotion {
public:
    explicit ScopedReducedMotion(bool reduced = true) : m_was(Motion::reduced()) { Motion::setReduced(reduced); }
    ~ScopedReducedMotion() { Motion::setReduced(m_was); }

private:
    bool m_was;
};

// The rectangles of the paint events that reach each widget while it is installed (on a widget, or
// on the application for every widget).
struct PaintLog : QObject {
    QHash<const QObject*, QList<QRect>> rects;
    QHash<const QObject*, QRegion> painted;  // every paint's region, joined
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            rects[object] << static_cast<QPaintEvent*>(event)->rect();
            painted[object] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Collects Qt's warnings while it lives (painting faults show up only as warnings).
class ScopedWarnings {
public:
    ScopedWarnings() : m_previous(qInstallMessageHandler(&ScopedWarnings::record)) { sink() = &m_messages; }
    ~ScopedWarnings()
    {
        qInstallMessageHandler(m_previous);
        sink() = nullptr;
    }
    const QStringList& messages() const { return m_messages; }

private:
    static QStringList*& sink()
    {
        static QStringList* list = nullptr;
        return list;
    }
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && sink()) sink()->append(text);
    }

    QStringList m_messages;
    QtMessageHandler m_previous;
};

// Clicks the widget that stands at `pos` of `root` (the deepest child there), as a mouse would.
inline void tap(QWidget* root, QPoint pos)
{
    QWidget* target = root->childAt(pos);
    if (!target) target = root;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, pos));
}

// An image of `size` filled with `background`, painted by `paint`.
inline QImage painted(QSize size, const QColor& background, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    paint(p);
    p.end();
    return image;
}

// The largest difference of one channel between two images of one size.
inline int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

inline int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
           std::abs(a.alpha() - b.alpha());
}

// The pixel of `area` that differs most from `background` (the core of a glyph drawn there).
inline QColor strongestIn(const QImage& image, const QRect& area, const QColor& background)
{
    QColor best = background;
    int bestDistance = -1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = colourDistance(c, background);
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

// The part of `widget` that its ancestors leave in view, in `to`'s coordinates.
inline QRect shownRect(const QWidget* widget, const QWidget* to)
{
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    shown &= window->rect();
    return shown.translated(-to->mapTo(to->window(), QPoint(0, 0)));
}

// Where a multi-line input draws each line of its text, in `to`'s coordinates; an empty input gives
// the line its hint stands on.
inline QList<QRect> lineRects(QPlainTextEdit* edit, const QWidget* to)
{
    QList<QRect> out;
    const QPoint offset = edit->viewport()->mapTo(edit->window(), QPoint(0, 0)) - to->mapTo(to->window(), QPoint(0, 0));
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int lines = layout ? std::max(1, layout->lineCount()) : 1;
        for (int i = 0; i < lines; ++i) {
            QTextCursor cursor(block);
            if (layout && layout->lineCount() > i) cursor.setPosition(block.position() + layout->lineAt(i).textStart());
            const QRect at = edit->cursorRect(cursor);
            // The whole line's height, from the cursor's top (the cursor may be narrower).
            const int height = layout && layout->lineCount() > i ? int(std::ceil(layout->lineAt(i).height())) : at.height();
            out << QRect(at.left(), at.top(), 1, height).translated(offset);
        }
    }
    return out;
}

// Every line of the input (or its hint) lies inside what is shown of the input and of `box`, the
// frame the operator sees around it; gives the first line that does not, -1 when all do.
inline int firstHiddenLine(QPlainTextEdit* edit, const QWidget* box)
{
    const QWidget* window = edit->window();
    const QRect view = shownRect(edit->viewport(), window) & shownRect(box, window);
    const QList<QRect> lines = lineRects(edit, window);
    for (int i = 0; i < lines.size(); ++i)
        if (!view.contains(lines[i])) return i;
    return -1;
}

}  // namespace testutil
