// The platform pieces the business pages share: the wrapping row layout, the date range rules of
// the pickers and their fakes, a coloured pop-up menu item and a dialog's own barrier colour.
#include "platform/dialogs.h"
#include "platform/flow_layout.h"
#include "platform/modal_barrier.h"
#include "platform/pickers.h"
#include "platform/popup_menu.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/test_window.h"
#include "theme/command_center_theme.h"

#include <QApplication>

#include <QLabel>
#include <QPushButton>

namespace {

// ---- FlowLayout

struct FlowCase {
    // Used as the test's name suffix, so it must be unique in the table and hold only characters
    // GoogleTest accepts there, with no spaces.
    const char* name;
    QList<QSize> sizes;
    int width;
    Qt::LayoutDirection direction;
    // One rectangle per entry of `sizes`, in the same order, also when the row is mirrored.
    QList<QRect> expected;
};

// All cases use gaps of 8. An exact fit is 46 + 8 + 46 = 100. A 10 high item in a 30 high row
// starts at (30 - 10) / 2 = 10. Right to left, the left edge is width minus offset minus item
// width: 100 - 0 - 40 = 60, then 100 - 48 - 30 = 22.
const FlowCase kFlowCases[] = {
    {"AllOnOneRow", {{40, 20}, {30, 20}}, 100, Qt::LeftToRight, {{0, 0, 40, 20}, {48, 0, 30, 20}}},
    // 40 + 8 + 60 passes 100: the third item starts the next row, 8 below the first.
    {"WrapsWhenTheNextPasses", {{40, 20}, {60, 20}, {30, 20}}, 100, Qt::LeftToRight,
     {{0, 0, 40, 20}, {0, 28, 60, 20}, {68, 28, 30, 20}}},
    {"ExactFitStaysOnTheRow", {{46, 20}, {46, 20}}, 100, Qt::LeftToRight, {{0, 0, 46, 20}, {54, 0, 46, 20}}},
    {"ShorterItemsCentredInTheRow", {{40, 30}, {40, 10}}, 100, Qt::LeftToRight, {{0, 0, 40, 30}, {48, 10, 40, 10}}},
    {"WiderThanTheRowIsCutAndAlone", {{150, 20}, {20, 20}}, 100, Qt::LeftToRight, {{0, 0, 100, 20}, {0, 28, 20, 20}}},
    {"RightToLeftMirrors", {{40, 20}, {30, 20}}, 100, Qt::RightToLeft, {{60, 0, 40, 20}, {22, 0, 30, 20}}},
    {"Nothing", {}, 100, Qt::LeftToRight, {}},
};

class FlowArrange : public ::testing::TestWithParam<FlowCase> {};

// Calls the placement rule directly with plain sizes, so no widget or window is involved and a
// failure points at the arithmetic alone.
TEST_P(FlowArrange, PlacesItemsInRows)
{
    const FlowCase c = GetParam();
    EXPECT_EQ(FlowLayout::arrange(c.sizes, c.width, 8, 8, c.direction), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Flow, FlowArrange, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FlowLayoutTest : public WindowTest {};

// Heights are asked before the strip is shown, so the layout has to count chips that are not
// hidden, rather than chips visible on screen. At width 120 two chips need 50 + 8 + 50 = 108, and
// a third would need 166, so it wraps: 20 + 8 + 20 = 48.
TEST_F(FlowLayoutTest, ItsHeightFollowsItsWidthAndHiddenItemsTakeNoPlace)
{
    QWidget strip(&window);
    auto* flow = new FlowLayout(&strip, 8, 8);
    QList<QLabel*> chips;
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QLabel(&strip);
        chip->setFixedSize(50, 20);
        flow->addWidget(chip);
        chips.append(chip);
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(300), 20);   // 4 x 50 + 3 x 8 fits
    EXPECT_EQ(flow->heightForWidth(120), 48);   // two rows of two
    // The height stays the same here, so only the geometry checks below prove that the hidden chip
    // gave up its place.
    chips[1]->hide();
    EXPECT_EQ(flow->heightForWidth(120), 48);   // three shown: two and one
    strip.setGeometry(0, 0, 120, 48);
    strip.show();
    // Applies the layout at once instead of waiting for the posted layout event, so the geometries
    // can be read straight away.
    flow->activate();
    // Third chip, second place: it starts at 50 + 8 = 58, where the hidden chip would have been.
    EXPECT_EQ(chips[2]->geometry(), QRect(58, 0, 50, 20));
    EXPECT_EQ(chips[3]->geometry(), QRect(0, 28, 50, 20));
}

// ---- Date range of the pickers

struct ClampCase {
    const char* name;
    // A default `QDate` as `initial` stands for no date given.
    QDate initial, first, last;
    // In the order initial, first, last. The range is part of the result because clamping can
    // change it as well.
    DatePickRequest expected;
};

// A fixed day passed into `clamped`, so the expected values do not depend on when the test runs.
const QDate kToday(2026, 12, 15);

// The range is put right before the initial date is fitted into it. In the backwards case the last
// date, 2023, lies before the first, 2025, so both ends become 2025-01-01, and the initial
// 2024-01-01 then moves up to that day.
const ClampCase kClampCases[] = {
    {"InsideStays", {2024, 5, 2}, {2020, 1, 1}, {2035, 1, 1}, {{2024, 5, 2}, {2020, 1, 1}, {2035, 1, 1}}},
    {"BeforeTheRangeTakesTheFirst", {2019, 3, 1}, {2020, 1, 1}, {2035, 1, 1}, {{2020, 1, 1}, {2020, 1, 1}, {2035, 1, 1}}},
    {"AfterTheRangeTakesTheLast", {2040, 3, 1}, {2020, 1, 1}, {2035, 1, 1}, {{2035, 1, 1}, {2020, 1, 1}, {2035, 1, 1}}},
    {"NoneIsToday", {}, {2000, 1, 1}, {2030, 1, 1}, {kToday, {2000, 1, 1}, {2030, 1, 1}}},
    {"TodayAfterALastOfTodayIsTheLast", {2027, 1, 1}, {2020, 1, 1}, kToday, {kToday, {2020, 1, 1}, kToday}},
    {"BackwardsRangeShrinksToItsFirst", {2024, 1, 1}, {2025, 1, 1}, {2023, 1, 1}, {{2025, 1, 1}, {2025, 1, 1}, {2025, 1, 1}}},
    {"EndsEqual", {2024, 1, 1}, {2024, 6, 1}, {2024, 6, 1}, {{2024, 6, 1}, {2024, 6, 1}, {2024, 6, 1}}},
};

class DateClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(DateClamp, TheInitialDateLiesInTheRange)
{
    const ClampCase c = GetParam();
    EXPECT_EQ(DatePickRequest::clamped(c.initial, c.first, c.last, kToday), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pickers, DateClamp, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The result is the later of the given date and today plus five years. For 2030-01-01 asked on
// 2026-12-15, five years on is 2031-12-15, which is later and wins.
TEST(MovingLastDate, NeverEarlierThanFiveYearsAfterToday)
{
    EXPECT_EQ(movingLastDate({2035, 1, 1}, {2026, 12, 15}), QDate(2035, 1, 1));   // far enough
    EXPECT_EQ(movingLastDate({2030, 1, 1}, {2026, 12, 15}), QDate(2031, 12, 15));  // moves
    EXPECT_EQ(movingLastDate({2030, 1, 1}, {2025, 1, 1}), QDate(2030, 1, 1));      // exactly five years
    EXPECT_EQ(movingLastDate({2035, 1, 1}, {2032, 2, 29}), QDate(2037, 2, 28));     // leap day: Qt's addYears
}

// Dates and times are scripted in separate lists, each used up in order, and then answer as
// cancelled. The recorded request holds the clamped values: the initial 1999-01-01 is stored as
// 2020-01-01, the first date allowed.
TEST(FakeDatePickers, RecordTheClampedRequestAndAnswerInOrderThenCancel)
{
    ScopedFakePickers fake;
    fake.pickers.dates = {QDate(2030, 1, 1)};
    fake.pickers.times = {QTime(7, 30)};
    // Read once, so the last date passed in and the one expected in the record are the same day.
    const QDate today = QDate::currentDate();

    const auto date = testutil::await(Pickers::instance().pickDate(QDate(1999, 1, 1), QDate(2020, 1, 1), QDate(2035, 1, 1)));
    EXPECT_EQ(date, std::optional<QDate>(QDate(2030, 1, 1)));
    const auto cancelled = testutil::await(Pickers::instance().pickDate({}, QDate(2020, 1, 1), today));
    EXPECT_EQ(cancelled, std::nullopt);
    // The time picker opens at whole minutes; a missing time opens at 09:00.
    EXPECT_EQ(testutil::await(Pickers::instance().pickTime(QTime(7, 5, 42))), std::optional<QTime>(QTime(7, 30)));
    EXPECT_EQ(testutil::await(Pickers::instance().pickTime(QTime())), std::nullopt);

    ASSERT_EQ(fake.pickers.calls.size(), 4);
    EXPECT_EQ(fake.pickers.calls[0].operation, "pickDate");
    EXPECT_EQ(fake.pickers.calls[0].date, (DatePickRequest{{2020, 1, 1}, {2020, 1, 1}, {2035, 1, 1}}));
    EXPECT_EQ(fake.pickers.calls[1].date, (DatePickRequest{today, {2020, 1, 1}, today}));
    EXPECT_EQ(fake.pickers.calls[2].operation, "pickTime");
    EXPECT_EQ(fake.pickers.calls[2].time, QTime(7, 5));
    EXPECT_EQ(fake.pickers.calls[3].time, QTime(9, 0));
}

// ---- A coloured menu item, a darker barrier

class ColourTest : public WindowTest {};

// Counts the pixels of `area` whose red, green and blue each differ from `colour` by less than 40,
// which also takes in softened edges of text. For a red of 194 that accepts 155 to 233. Alpha is
// ignored, and `area` is in the image's own pixels.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    // `QRect::bottom()` and `right()` are the last row and column inside the rectangle, hence
    // `<=`.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

TEST_F(ColourTest, AMenuItemIsDrawnInItsOwnColourAndTheOthersAreNot)
{
    const QColor rose(0xC2, 0x41, 0x5E);
    // Plain, and under the console's style sheet (which styles menus).
    for (const QString& sheet : {QString(), CommandCenterTheme::dark().styleSheet}) {
        SCOPED_TRACE(sheet.isEmpty() ? "plain" : "themed");
        // The style sheet applies to the whole application, so it is cleared after the loop to
        // keep it out of later tests.
        qApp->setStyleSheet(sheet);
        auto* menu = new PopupMenu(&window, {{"Edit", "edit"}, {"Delete", "delete", {}, true, rose}});
        QFuture<std::optional<QVariant>> chosen = menu->popupAt(window.mapToGlobal(QPoint(100, 100)));
        ASSERT_TRUE(testutil::waitFor([&] { return menu->isVisible(); }, 2000));
        const QImage image = menu->grab().toImage();
        const QList<QAction*> actions = menu->actions();
        // Text covers only a small part of the item, so a few matching pixels are enough. The
        // other item must have none, which shows that the colour belongs to one item and not to
        // the menu.
        EXPECT_GT(pixelsNear(image, menu->actionGeometry(actions[1]), rose), 10);
        EXPECT_EQ(pixelsNear(image, menu->actionGeometry(actions[0]), rose), 0);
        menu->close();
        // Closing without a choice still finishes the future. Waiting for it ends this round
        // before the next one changes the style sheet.
        testutil::waitFor([&] { return chosen.isFinished(); }, 2000);
    }
    qApp->setStyleSheet(QString());
}

// The window is painted plain white first, because the blended colour can only be predicted over a
// known background.
TEST_F(ColourTest, ADialogDimsTheWindowWithItsOwnBarrierColour)
{
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    auto* dialog = new AlertDialog(&window, AlertOptions{"Risk", "Send anyway?", {{"OK", 1}}, true});
    // Alpha 158 of 255 is about 0.62. It is set before `present()`, ahead of the check that the
    // barrier exists.
    dialog->setBarrierColor(QColor(0, 0, 0, 158));   // 62 % black
    dialog->present();
    ASSERT_NE(dialog->barrier(), nullptr);
    // `grab()` renders the window with its child widgets, so the dimming shows up only if the
    // barrier is one of them.
    const QImage image = window.grab().toImage();
    // White under 62 % black: 255 * 0.38 = 97.
    EXPECT_NEAR(image.pixelColor(5, 5).red(), 97, 3);
    dialog->reject();
}

}  // namespace
