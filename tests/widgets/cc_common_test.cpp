// Text direction, status tones and the list entrance.
#include "platform/motion.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "theme/app_colors.h"
#include "widgets/cc_common.h"
#include "widgets/cc_pill.h"

#include <QTest>
#include <functional>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
QString unit(char16_t u) { return QString(QChar(u)); }

struct ReducedMotion {
    explicit ReducedMotion(bool on) { Motion::setReduced(on); }
    ~ReducedMotion() { Motion::setReduced(false); }
};

struct CountedPaints : QWidget {
    using QWidget::QWidget;
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A list of one entering item, shown.
struct EnteringList {
    explicit EnteringList(QWidget* entering) : item(entering)
    {
        item->setMinimumHeight(30);
        (new QVBoxLayout(&list))->addWidget(ccEntrance(&list, item, 0));
        effect = qobject_cast<EntranceEffect*>(item->graphicsEffect());
        list.resize(200, 100);
        list.show();
    }
    // Waits until the entrance has left the item, calling `frame` at each look while it enters
    // (between its ends); `frame` returns true once it has seen enough.
    bool watch(const std::function<bool(const EntranceEffect::Frame&)>& frame)
    {
        return testutil::waitFor(
            [&] {
                if (item->graphicsEffect() != effect) return true;
                const EntranceEffect::Frame f = effect->frame();
                return f.opacity > 0 && f.opacity < 1 && frame(f);
            },
            3000);
    }
    QWidget list;
    QWidget* item;
    EntranceEffect* effect = nullptr;
};
} // namespace

TEST(TextDirection, EachBlockCountsFromItsFirstToItsLastUnitAndNothingAround)
{
    struct Case { char16_t unit; bool rtl; const char* what; };
    const Case cases[] = {
        {0x058F, false, "before Hebrew"},       {0x0590, true, "Hebrew first"},
        {0x05FF, true, "Hebrew last"},          {0x0600, true, "Arabic first"},
        {0x06FF, true, "Arabic last"},          {0x0700, false, "Syriac"},
        {0x074F, false, "before Arabic Supplement"}, {0x0750, true, "Arabic Supplement first"},
        {0x077F, true, "Arabic Supplement last"},    {0x0780, false, "Thaana"},
        {0x07C0, false, "N'Ko"},                {0x0870, false, "Arabic Extended-B first"},
        {0x089F, false, "Arabic Extended-B last"},   {0x08A0, true, "Arabic Extended-A first"},
        {0x08FF, true, "Arabic Extended-A last"},    {0x0900, false, "Devanagari"},
        {0xFB1D, false, "Hebrew presentation first"}, {0xFB4F, false, "Hebrew presentation last"},
        {0xFB50, true, "Arabic Presentation Forms-A first"}, {0xFDFF, true, "Forms-A last"},
        {0xFE00, false, "variation selectors"}, {0xFE6F, false, "before Forms-B"},
        {0xFE70, true, "Forms-B first"},        {0xFEFF, true, "the byte-order mark"},
        {0xFF00, false, "after Forms-B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ccIsRtl(unit(c.unit)), c.rtl) << c.what;
        EXPECT_EQ(ccDirOf(unit(c.unit)), c.rtl ? Qt::RightToLeft : Qt::LeftToRight) << c.what;
    }
}

TEST(TextDirection, OneRightToLeftUnitAnywhereIsEnough)
{
    EXPECT_FALSE(ccIsRtl(QString()));
    EXPECT_FALSE(ccIsRtl(QStringLiteral("Plain Latin text")));
    EXPECT_TRUE(ccIsRtl(QString::fromUtf8("Order مرحبا confirmed")));
    EXPECT_TRUE(ccIsRtl(QString::fromUtf8("Shalom ש")));
    EXPECT_FALSE(ccIsRtl(QString::fromUtf8("\U0001F600 emoji and \U0001D400 styled letters")));
    EXPECT_TRUE(ccIsRtl(QString::fromUtf8("\U0001F600") + unit(0x0627)));
    EXPECT_TRUE(ccIsRtl(QString(QChar(0xD800)) + unit(0x05D0)));  // a lone surrogate does not stop the scan
}

// Long texts are read in blocks: one right-to-left unit is found wherever it stands, at a block's
// edges too, and units in the span between the blocks, or past it, never count.
TEST(TextDirection, OneUnitInALongTextIsFoundWhereverItStands)
{
    const QString latin(1000, u'a');
    for (const qsizetype at : {qsizetype(0), qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(65), qsizetype(127),
                               qsizetype(128), qsizetype(998), qsizetype(999)}) {
        for (const char16_t u : {char16_t(0x0590), char16_t(0x0627), char16_t(0x08FF), char16_t(0xFB50), char16_t(0xFEFF)}) {
            QString text = latin;
            text[at] = QChar(u);
            EXPECT_TRUE(ccIsRtl(text)) << "at " << at << " unit " << int(u);
        }
    }
    // Syriac, Devanagari, surrogates and Hebrew presentation forms lie in or beside the span.
    QString others;
    while (others.size() < 5000) others += QString::fromUtf8("܀ऀ👩‍💻יִ︀＀");
    EXPECT_FALSE(ccIsRtl(others));
    EXPECT_TRUE(ccIsRtl(others + unit(0x05D0)));
}

TEST(TextDirection, AQuotedRunOfTheOtherDirectionIsIsolatedAndTheSentenceKeepsItsOwn)
{
    const QString fsi = unit(0x2068), pdi = unit(0x2069);
    struct Case {
        QString text;
        QString isolated;
        Qt::LayoutDirection sentence;
    };
    const QString arabic = QString::fromUtf8("كم سعر صبغة الشعر؟");
    const QList<Case> cases{
        // The example of the test page: English words quoting an Arabic question.
        {"e.g. \"How much is hair colour?\" or \"" + arabic + "\"",
         "e.g. \"" + fsi + "How much is hair colour?" + pdi + "\" or \"" + fsi + arabic + pdi + "\"", Qt::LeftToRight},
        {QString::fromUtf8("to “قائمة”"), QString::fromUtf8("to “") + fsi + QString::fromUtf8("قائمة") + pdi + QString::fromUtf8("”"),
         Qt::LeftToRight},
        {QString::fromUtf8("قال «hello»"), QString::fromUtf8("قال «") + fsi + "hello" + pdi + QString::fromUtf8("»"),
         Qt::RightToLeft},
        {"\"" + arabic + "\"", "\"" + fsi + arabic + pdi + "\"", Qt::RightToLeft},  // only a quote: its own
        {"an \"open quote", "an \"open quote", Qt::LeftToRight},                      // unpaired: left alone
        {"no quotes", "no quotes", Qt::LeftToRight},
        {"", "", Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ccIsolateQuotes(c.text), c.isolated) << c.text.toStdString();
        EXPECT_EQ(ccSentenceDirOf(c.text), c.sentence) << c.text.toStdString();
    }
}

TEST(StatusColor, WordsAreCaseFoldedAndComparedWhole)
{
    struct Case { const char* word; QColor tone; };
    const Case cases[] = {
        {"failed", AppColors::rose},     {"Error", AppColors::rose},       {"UNDELIVERED", AppColors::rose},
        {"read", AppColors::slate},      {"sent", AppColors::amber},       {"Queued", AppColors::amber},
        {"pending", AppColors::amber},   {"SCHEDULED", AppColors::amber},  {"delivered", AppColors::green},
        {"Delivered", AppColors::green}, {"DELIVERED", AppColors::green},  {"active", AppColors::green},
        {"success", AppColors::green},   {"connected", AppColors::green},  {" sent", AppColors::muted},
        {"sent ", AppColors::muted},     {"", AppColors::muted},           {"readed", AppColors::muted},
        {"unknown", AppColors::muted},
    };
    for (const Case& c : cases) EXPECT_EQ(ccStatusColor(QString::fromUtf8(c.word)), c.tone) << '"' << c.word << '"';
}

TEST(Entrance, FramesStartAfterTheStaggerFadeLinearlyAndRiseEasingOut)
{
    using F = EntranceEffect::Frame;
    EXPECT_EQ(EntranceEffect::frameAt(0, 0), (F{0, 10}));
    EXPECT_EQ(EntranceEffect::frameAt(119, 3), (F{0, 10}));
    EXPECT_EQ(EntranceEffect::frameAt(120, 3), (F{0, 10}));
    EXPECT_EQ(EntranceEffect::frameAt(520, 3), (F{1, 0}));
    // From the tenth item on the delay no longer grows: item 20 starts with item 9.
    EXPECT_EQ(EntranceEffect::frameAt(360, 20), (F{0, 10}));
    EXPECT_EQ(EntranceEffect::frameAt(760, 20), (F{1, 0}));
    EXPECT_EQ(EntranceEffect::frameAt(560, 20), EntranceEffect::frameAt(560, 9));
    const F half = EntranceEffect::frameAt(200, 0);
    EXPECT_DOUBLE_EQ(half.opacity, 0.5);
    EXPECT_NEAR(half.offset, 10 * 0.125, 1e-9);  // out-cubic: 1 - (1 - 0.5)^3 of the way up
}

TEST(Entrance, UnderReducedMotionTheChildIsReturnedUntouched)
{
    ReducedMotion on(true);
    QWidget child;
    EXPECT_EQ(ccEntrance(nullptr, &child, 3), &child);
    EXPECT_EQ(child.graphicsEffect(), nullptr);
}

TEST(Entrance, PlaysOnceWhenShownWithoutMovingTheItemAndThenLeavesIt)
{
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    QWidget* first = new QWidget;
    QWidget* fourth = new QWidget;
    first->setFixedHeight(30);
    fourth->setFixedHeight(30);
    layout->addWidget(ccEntrance(&list, first, 0));
    layout->addWidget(ccEntrance(&list, fourth, 3));
    auto* effect = qobject_cast<EntranceEffect*>(fourth->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->delayMs(), 120);
    EXPECT_FALSE(effect->started());

    list.resize(200, 100);
    list.show();
    const QRect resting = fourth->geometry();
    ASSERT_TRUE(testutil::waitFor([&] { return effect->started(); }, 1000));
    EXPECT_EQ(effect->frame(), (EntranceEffect::Frame{0, 10}));  // still waiting for its delay
    EXPECT_EQ(fourth->geometry(), resting);
    EXPECT_TRUE(testutil::waitFor([&] { return fourth->graphicsEffect() == nullptr && first->graphicsEffect() == nullptr; },
                                  3000));
    EXPECT_EQ(fourth->geometry(), resting);
}

// Qt draws a widget's tree afresh each time an effect asks for its source: the entrance asks once
// for the frames of its fade and rise, and again only when the item's size changes.
TEST(Entrance, DrawsTheItemOnceForAllItsFramesAndAgainWhenItsSizeChanges)
{
    auto* item = new CountedPaints;
    EnteringList entering(item);
    ASSERT_NE(entering.effect, nullptr);
    // Frames are counted while the item is seen entering: past its first, none draws the item.
    int looks = 0;
    int paintsAtFirstFrame = -1;
    bool resized = false;
    ASSERT_TRUE(entering.watch([&](const EntranceEffect::Frame& f) {
        ++looks;
        if (paintsAtFirstFrame < 0 && item->paints > 0) paintsAtFirstFrame = item->paints;
        if (!resized && f.opacity > 0.5) {
            resized = true;
            entering.list.resize(220, 100);
        }
        return false;
    }));
    ASSERT_GT(looks, 0) << "the entrance was seen between its ends";
    ASSERT_GE(paintsAtFirstFrame, 1);
    // One picture before the resize, one after it, and the item itself once the entrance has left.
    EXPECT_LE(item->paints, paintsAtFirstFrame + 3) << "seen " << looks << " times entering";
}

// A row ticked, or a button pressed, while its row enters shows so at once, not when the entrance
// ends.
TEST(Entrance, APressInsideTheItemShowsAtTheNextFrame)
{
    auto* item = new QWidget;
    auto* inside = new CountedPaints(item);
    inside->setGeometry(0, 0, 40, 30);
    EnteringList entering(item);
    ASSERT_NE(entering.effect, nullptr);
    int paintsAtPress = -1;
    bool seenAgain = false;
    ASSERT_TRUE(entering.watch([&](const EntranceEffect::Frame&) {
        if (inside->paints == 0) return false;
        if (paintsAtPress < 0) {
            paintsAtPress = inside->paints;
            QTest::mousePress(inside, Qt::LeftButton);
            return false;
        }
        seenAgain = inside->paints > paintsAtPress;
        return seenAgain;
    }));
    ASSERT_GE(paintsAtPress, 0) << "the entrance was seen between its ends";
    EXPECT_TRUE(seenAgain) << "drawn again while still entering";
    QTest::mouseRelease(inside, Qt::LeftButton);
}
