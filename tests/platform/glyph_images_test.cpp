// Text drawn from cached glyph pictures must be the very pixels Qt's own layout drawing gives.
#include "platform/glyph_images.h"

#include "theme/app_type.h"
#include "theme/font_loader.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, qreal width, QPointF position = {})
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(text.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setPosition(position);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition({0, y});
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

using PainterState = std::function<void(QPainter&)>;

QImage painted(QImage::Format format, const PainterState& setup, const std::function<void(QPainter&)>& draw)
{
    QImage image(260, 200, format);
    image.fill(QColor(0xF3, 0xEE, 0xE4));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(0x2A, 0x22, 0x18));
    // Something under the text, so that the blend over it shows.
    p.fillRect(QRect(20, 20, 120, 60), QColor(0x3B, 0x82, 0xF6, 0x80));
    if (setup) setup(p);
    draw(p);
    return image;
}

int differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Every text, place and painter state below: GlyphImages::draw and QTextLayout::draw give the same
// image, whether the pictures are drawn or the text goes to Qt as before.
TEST(GlyphImages, TextLooksExactlyAsQtDrawsIt)
{
    FontLoader::load();
    GlyphImages::clear();
    const QFont body = AppType::body().withSize(16).font();
    QFont underlined = body;
    underlined.setUnderline(true);
    struct Text {
        const char* name;
        QString text;
        QFont font;
    };
    const QList<Text> texts = {
        {"latin, wrapped", QStringLiteral("Message 4: is the order ready, and can it be delivered before six this evening?"),
         body},
        {"arabic", QStringLiteral("مرحبا، هل الطلب جاهز؟ نريد أن نعرف متى يصل الطلب رقم 25"), body},
        {"mixed with colour emoji", QStringLiteral("Thanks 🎉 شكرا 👍 see you at 9"), body},
        {"small caption", QStringLiteral("Read · 10:42 · AUTO-SENT"), AppType::caption().withSize(8.5).font()},
        {"underlined", QStringLiteral("an underlined link"), underlined},
    };
    struct State {
        const char* name;
        QImage::Format format;
        PainterState setup;
    };
    const QList<State> states = {
        {"plain", QImage::Format_ARGB32_Premultiplied, {}},
        {"opaque image", QImage::Format_RGB32, {}},
        {"translated by a fraction", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.translate(0.37, -0.61); }},
        {"clipped", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setClipRect(QRect(30, 25, 90, 31)); }},
        // These go to Qt's own drawing.
        {"scaled", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.scale(1.5, 1.5); }},
        {"half opaque", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setOpacity(0.5); }},
        {"translucent ink", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setPen(QColor(20, 30, 40, 120)); }},
        {"other image format", QImage::Format_RGB16, {}},
    };
    // Places across a pixel, both ways, so that every sub-pixel variant of a glyph is drawn; and one
    // whose lines start left of the image.
    QList<QPointF> origins = {{-0.4, 31.02}};
    for (int i = 0; i < 12; ++i) origins << QPointF(10 + i * 0.0859, 9 + i * 0.1613);
    for (const Text& t : texts) {
        const auto layout = laidOut(t.text, t.font, 220);
        for (const State& s : states) {
            for (const QPointF& at : origins) {
                const QImage qt = painted(s.format, s.setup, [&](QPainter& p) { layout->draw(&p, at); });
                const QImage ours = painted(s.format, s.setup, [&](QPainter& p) { GlyphImages::draw(p, *layout, at, {}); });
                EXPECT_EQ(differing(ours, qt), 0) << t.name << ", " << s.name << ", at " << at.x() << ", " << at.y();
            }
        }
    }
    // The pictures were used (the plain cases above), not only Qt's drawing.
    EXPECT_GT(GlyphImages::count(), 0);

    // A layout placed away from its origin, and lines skipped by a clip, as Qt's layout drawing does.
    const auto placed = laidOut(texts[0].text, body, 220, QPointF(3.5, 7.25));
    const QRectF clip(0, 30, 260, 20);
    const auto within = [&](QPainter& p) { p.setClipRect(clip); };
    EXPECT_EQ(differing(painted(QImage::Format_ARGB32_Premultiplied, within,
                                [&](QPainter& p) { placed->draw(&p, {9.3, 4.1}, {}, clip); }),
                        painted(QImage::Format_ARGB32_Premultiplied, within,
                                [&](QPainter& p) { GlyphImages::draw(p, *placed, {9.3, 4.1}, clip); })),
              0);
}

// The cache starts again when full, and the text still comes out the same.
TEST(GlyphImages, ClearingTheCacheChangesNothingDrawn)
{
    FontLoader::load();
    const auto layout = laidOut(QStringLiteral("Delivered before six, as agreed"), AppType::body().withSize(16).font(), 220);
    const auto draw = [&](QPainter& p) { GlyphImages::draw(p, *layout, {10.3, 12.7}, {}); };
    const QImage warm = painted(QImage::Format_ARGB32_Premultiplied, {}, draw);
    GlyphImages::clear();
    EXPECT_EQ(GlyphImages::count(), 0);
    EXPECT_EQ(differing(painted(QImage::Format_ARGB32_Premultiplied, {}, draw), warm), 0);
}

}  // namespace
