// The painted member chips: rows that wrap inside the width with the gap between chips, a height that
// follows the rows up to the cap and scrolls beyond it, a cross that asks for its member's removal
// (and the rest of the chip that does not), Delete on the current chip, and the same texts again
// leaving the list where it was.
#include "widgets/chip_flow_view.h"

#include "support/await.h"
#include "support/test_window.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

QStringList numbers(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i) out << QStringLiteral("+9715%1").arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0'));
    return out;
}

class ChipFlowViewTest : public WindowTest {
protected:
    ChipFlowView* show(const QStringList& texts, int width = 420)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        ChipFlowView::Options options;
        options.chip.mono = true;
        auto* view = new ChipFlowView(options, &window);
        layout->addWidget(view);
        layout->addStretch(1);
        window.resize(width, 600);
        view->setTexts(texts);
        // Laid out for the window's width (the list lays out again a moment after a resize).
        EXPECT_TRUE(testutil::waitFor([&] {
            return texts.isEmpty() || (view->width() == width && view->rowsHeight() > 0 &&
                                       view->chipRect(int(texts.size()) - 1).right() <= view->viewport()->width());
        }));
        return view;
    }
    static void clickAt(ChipFlowView* view, const QPoint& at) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }
};

TEST_F(ChipFlowViewTest, RowsWrapInsideTheWidthAndTheHeightFollowsThemUpToTheCap)
{
    for (const int count : {1, 12, 600}) {
        ChipFlowView* view = show(numbers(count));
        const int width = view->viewport()->width();
        QList<int> tops;
        for (int i = 0; i < count; ++i) {
            const QRect chip = view->chipRect(i);
            ASSERT_FALSE(chip.isEmpty()) << count << " chip " << i;
            EXPECT_LE(chip.right(), width) << "a chip stays inside the width";
            EXPECT_EQ(chip.height(), int(CCChip::height));
            if (tops.isEmpty() || tops.last() != chip.top()) {
                tops << chip.top();
            } else {
                EXPECT_GE(chip.left() - view->chipRect(i - 1).right(), 6) << "the gap between chips in a row";
            }
        }
        for (int r = 1; r < tops.size(); ++r) EXPECT_EQ(tops[r] - tops[r - 1], int(CCChip::height) + 6);
        const int rows = int(tops.size()) * (int(CCChip::height) + 6) - 6;
        EXPECT_EQ(view->rowsHeight(), rows) << count;
        EXPECT_EQ(view->height(), std::min(rows, 168)) << count;
        EXPECT_EQ(view->verticalScrollBar()->maximum() > 0, rows > 168) << count << ": only a capped list scrolls";
        delete view;
        delete window.layout();
    }
}

TEST_F(ChipFlowViewTest, TheCrossAsksToRemoveItsMemberAndTheRestOfTheChipDoesNot)
{
    const QStringList texts = numbers(5);
    ChipFlowView* view = show(texts);
    QSignalSpy removed(view, &ChipFlowView::removeRequested);

    clickAt(view, view->removeRect(3).center());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().at(0).toString(), texts[3]);
    EXPECT_EQ(removed.takeFirst().at(1).toInt(), 3);

    const QRect chip = view->chipRect(1);
    clickAt(view, QPoint(chip.left() + 14, chip.center().y()));
    EXPECT_TRUE(removed.isEmpty()) << "the number itself does nothing";

    // Pressed on one cross and released on another: nothing.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->removeRect(0).center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->removeRect(2).center());
    EXPECT_TRUE(removed.isEmpty());

    view->setCurrentIndex(view->model()->index(4, 0));
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.takeFirst().at(0).toString(), texts[4]);
}

TEST_F(ChipFlowViewTest, AReloadKeepsTheScrollPositionAndAShortListShowsWhole)
{
    const QStringList texts = numbers(400);
    ChipFlowView* view = show(texts);
    view->verticalScrollBar()->setValue(120);
    view->setTexts(texts);
    EXPECT_EQ(view->verticalScrollBar()->value(), 120);
    view->setTexts(texts.mid(1));
    EXPECT_EQ(view->verticalScrollBar()->value(), 120) << "a member gone keeps the place";

    view->setTexts(texts.mid(0, 2));
    EXPECT_EQ(view->texts(), texts.mid(0, 2));
    ASSERT_TRUE(testutil::waitFor([&] { return view->height() == int(CCChip::height); }));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
}

} // namespace
