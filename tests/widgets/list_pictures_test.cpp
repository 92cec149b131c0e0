// What painted lists draw from prepared pictures looks as it does drawn afresh: a row's panel from its
// picture made once per size, the page background from its kept picture, and the page grid filled as
// one-pixel bands. Texts measured once follow their text.
#include "widgets/cc_background.h"
#include "widgets/cc_panel.h"
#include "widgets/text_block.h"
#include "support/widget_probes.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using testutil::largestDifference;

QImage canvas(const QSize& size, const QColor& under = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    return image;
}

TEST(ListPictures, ARowPanelFromItsPictureLooksAsDrawnAfresh)
{
    CCPanel::Options options;
    options.radius = 18;
    // On whole pixels, and centred on half a pixel (a badge on a line box of odd height).
    for (const QRectF at : {QRectF(16, 3, 380, 72), QRectF(0, 0, 61, 64), QRectF(16.5, 3.5, 60, 18)}) {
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

TEST(ListPictures, ThePageBackgroundFromItsKeptPictureIsTheBackgroundDrawnAfresh)
{
    CommandCenterBackground::forgetKept();
    const QSize size(431, 287);
    // Under no clip, and under a clip of two rectangles (as a repaint of two controls asks); with and
    // without antialiasing, whose grid differs.
    QRegion two(QRect(10, 20, 120, 90));
    two += QRect(200, 150, 180, 100);
    for (const bool antialiased : {false, true}) {
        for (const QRegion& clip : {QRegion(), two}) {
            const auto painted = [&] {
                QImage image = canvas(size, Qt::magenta);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, antialiased);
                if (!clip.isEmpty()) p.setClipRegion(clip);
                p.translate(7, 5);  // a page that does not start at the painter's origin
                CommandCenterBackground::paint(p, QRectF(QPointF(-7, -5), QSizeF(size)));
                return image;
            };
            const QImage fresh = painted();  // the first two times at this size: drawn
            EXPECT_EQ(largestDifference(fresh, painted()), 0);
            const QImage kept = painted();  // then copied from the kept picture
            EXPECT_EQ(largestDifference(fresh, kept), 0) << antialiased << " " << clip.rectCount();
        }
    }
    EXPECT_EQ(CommandCenterBackground::keptCount(), 2) << "one picture per size and antialiasing";
    CommandCenterBackground::forgetKept();
}

TEST(ListPictures, ATextBlockMeasuredAtSeveralWidthsFollowsANewText)
{
    TextBlock block(AppType::body());
    block.setText(QStringLiteral("A long sentence that wraps onto several lines when the block is narrow."));
    const int narrow = block.heightForWidth(80), wide = block.heightForWidth(2000);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(block.heightForWidth(80), narrow) << "asked again";
    block.setText(QStringLiteral("Short"));
    EXPECT_EQ(block.heightForWidth(80), wide) << "one line now";
    EXPECT_LT(block.sizeHint().width(), 80);
}

} // namespace
