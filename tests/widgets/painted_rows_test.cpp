// The painted list's scroll bar across the band where it is only just needed: from a row less than
// the viewport to a row more, with and without room kept under the rows, for rows of fixed height and
// for rows that grow when the bar narrows them. The list settles (the bar neither comes and goes nor
// recurses until the stack runs out), the bar shows exactly when the rows and the room pass the
// viewport, and at its end the last row stands above the room.
#include "widgets/painted_rows.h"

#include "support/test_window.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <memory>

namespace {

constexpr int kRow = 50;
constexpr QSize kView(300, 400);

struct Band {
    int bottomSpace;
    bool growsWhenNarrow;  // as the report's cards, whose text wraps at the width left
};

class PaintedRowsBand : public WindowTest, public ::testing::WithParamInterface<Band> {
protected:
    // Rows of kRow pixels, the last one shorter so that they add up to `content` at the full width.
    void build(int content)
    {
        const Band band = GetParam();
        m_rows = (content + kRow - 1) / kRow;
        m_last = content - (m_rows - 1) * kRow;
        view = std::make_unique<PaintedRowsView>(
            PaintedRowsView::Rows{[this, band](int row, int width) {
                                      const int base = row == m_rows - 1 ? m_last : kRow;
                                      return base + (band.growsWhenNarrow && width < kView.width() ? 6 : 0);
                                  },
                                  {}},
            Qt::black, &window);
        view->setGeometry(QRect(QPoint(10, 10), kView));
        view->setBottomSpace(band.bottomSpace);
        // As the paged pages listen: a resize asks, at once, whether the end is near.
        QObject::connect(view.get(), &PaintedRowsView::resized, view.get(), [this] { view->nearEnd(m_rows, 320); });
        view->show();
        view->showRows(m_rows, true);
    }
    void settle()
    {
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            view->nearEnd(m_rows, 320);
        }
    }
    int contentAtShownWidth() const
    {
        int sum = 0;
        for (int row = 0; row < m_rows; ++row) sum += view->visualRect(view->model()->index(row, 0)).height();
        return sum;
    }

    std::unique_ptr<PaintedRowsView> view;
    int m_rows = 0;
    int m_last = 0;
};

TEST_P(PaintedRowsBand, TheScrollBarSettlesAndShowsExactlyWhenTheRowsPassTheViewport)
{
    const int space = GetParam().bottomSpace;
    // From a row under the height at which the rows and the room fill the viewport to a row past it.
    for (int content = kView.height() - space - kRow; content <= kView.height() + kRow; ++content) {
        SCOPED_TRACE(testing::Message() << "rows of " << content << " px");
        build(content);
        settle();
        QScrollBar* bar = view->verticalScrollBar();
        const int width = view->viewport()->width();
        const int range = bar->maximum();
        settle();
        ASSERT_EQ(view->viewport()->width(), width) << "the bar still comes and goes";
        ASSERT_EQ(bar->maximum(), range);

        const int needed = contentAtShownWidth() + space - view->viewport()->height();
        EXPECT_EQ(range, std::max(0, needed));
        EXPECT_EQ(bar->isVisible(), needed > 0);
        EXPECT_EQ(width, bar->isVisible() ? kView.width() - bar->width() : kView.width());

        bar->setValue(bar->maximum());
        const QRect last = view->visualRect(view->model()->index(m_rows - 1, 0));
        EXPECT_LE(last.bottom() + 1, view->viewport()->height() - space) << "the room under the rows is short";
    }
}

INSTANTIATE_TEST_SUITE_P(Room, PaintedRowsBand,
                         ::testing::Values(Band{0, false}, Band{0, true}, Band{80, false}, Band{80, true}),
                         [](const auto& info) {
                             return "space" + std::to_string(info.param.bottomSpace) +
                                    (info.param.growsWhenNarrow ? "_wrapping" : "_fixed");
                         });

} // namespace
