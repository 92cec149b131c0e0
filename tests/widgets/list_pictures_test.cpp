// What painted lists draw from prepared pictures looks as it does drawn afresh: a row's panel from its
// picture made once per size, and the page grid filled as one-pixel bands.
#include "widgets/cc_background.h"
#include "widgets/cc_panel.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage canvas(const QSize& size, const QColor& under = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    return image;
}

// The largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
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

TEST(ListPictures, ARowPanelFromItsPictureLooksAsDrawnAfresh)
{
    CCPanel::Options options;
    options.radius = 18;
    for (const QRect at : {QRect(16, 3, 380, 72), QRect(0, 0, 61, 64)}) {
        QImage fresh = canvas({420, 90}, QColor(0xF2EADB)), cached = fresh;
        {
            QPainter p(&fresh);
            CCPanel::paintBox(p, at, options);
            CCPanel::paintSheen(p, at, options.radius);
        }
        for (int twice = 0; twice < 2; ++twice) {
            QImage drawn = cached;
            QPainter p(&drawn);
            CCPanel::paintRowBox(p, at, options);
            p.end();
            // Layered over a transparent picture, the box's soft edges round a few levels apart.
            EXPECT_LE(largestDifference(fresh, drawn), 3) << at.width() << "x" << at.height() << " draw " << twice;
        }
    }
}

TEST(ListPictures, TheGridFilledAsBandsIsTheGridDrawnAsLines)
{
    for (const QSize size : {QSize(52, 26), QSize(431, 287)}) {
        QImage lines = canvas(size), bands = canvas(size);
        {
            QPainter p(&lines);
            p.setPen(QPen(AppColors::gridLine, 1));
            p.drawLines(GridPainter::lines(size));
        }
        {
            QPainter p(&bands);
            GridPainter::paint(p, size);
        }
        EXPECT_EQ(lines, bands) << size.width() << "x" << size.height();
    }
}

} // namespace
