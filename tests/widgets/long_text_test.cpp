// Texts from outside may be a mebibyte long: a one-line text is cut with its ellipsis and a text
// block shows its first few thousand characters, each after shaping only what it can show, and
// they draw as the same texts cut short would.
#include "support/thread_time.h"
#include "theme/app_type.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/text_block.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QString repeated(const QString& unit, qsizetype length)
{
    QString s;
    s.reserve(length + unit.size());
    while (s.size() < length) s += unit;
    s.truncate(length);
    return s;
}

QImage drawn(CCPaint::Texts& texts, const QString& text, const TextStyle& style)
{
    QImage image(320, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    texts.draw(p, QRectF(10, 5, 300, 20), text, style, Qt::AlignLeading, Qt::LeftToRight, true);
    return image;
}

TEST(LongOutsideText, IsCutToWhatItsLineOrBlockShowsAfterShapingOnlyThat)
{
    const TextStyle style = AppType::body();
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"words", repeated(QStringLiteral("Amal Haddad, Dubai Marina "), 1 << 20)},
        {"one unbroken run", repeated(QStringLiteral("x"), 1 << 20)},
        {"Arabic", repeated(QStringLiteral("أمل حداد، دبي "), 1 << 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString start = c.text.left(3000);  // as long as any line of 300 px needs
        const double before = testutil::threadCpuMs();
        const QString elided = ccElide(style, c.text, 300);
        CCPaint::Texts texts;
        const QImage whole = drawn(texts, c.text, style);
        TextBlock block(style);
        block.setText(c.text);
        const int height = block.heightForWidth(300);
        EXPECT_LT(testutil::threadCpuMs() - before, 500);

        EXPECT_EQ(elided, ccElide(style, start, 300));
        EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
        CCPaint::Texts others;
        EXPECT_TRUE(whole == drawn(others, start, style)) << "drawn otherwise than its start";
        // Cut at a blank near the bound, where there is one.
        EXPECT_LE(block.text().size(), TextBlock::kMaxShown + 1);
        EXPECT_GT(block.text().size(), TextBlock::kMaxShown - 256);
        EXPECT_TRUE(block.text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(block.text().startsWith(c.text.left(1000)));
        EXPECT_GT(height, 0);
    }
    // What fits is left as it is.
    EXPECT_EQ(ccElide(style, QStringLiteral("Amal"), 300), QStringLiteral("Amal"));
    TextBlock block(style);
    const QString draft = repeated(QStringLiteral("Yes, 16:30 is free. "), TextBlock::kMaxShown);
    block.setText(draft);
    EXPECT_EQ(block.text(), draft);
}

} // namespace
