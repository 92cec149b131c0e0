#pragma once
// Helpers for tests of painted controls: reduced motion for one test, a real tap on whatever child
// stands under a point, and colour probes on painted images.
#include "platform/motion.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <QWidget>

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

}  // namespace testutil
