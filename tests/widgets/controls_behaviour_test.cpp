// What the controls do when tapped, typed into, rebuilt and shown, with and without reduced motion.
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "platform/navigator.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_overlay.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_stepper.h"
#include "widgets/chat_doodle_background.h"

#include "support/await.h"
#include "support/qt_printers.h"
#include "support/widget_probes.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using testutil::ScopedReducedMotion;
using testutil::tap;
using testutil::waitFor;

namespace {

// A window that shows one control at a size.
template <class W>
W* shown(std::unique_ptr<QWidget>& window, W* control, QSize size)
{
    // Assigning the new window destroys an earlier one held here, together with the control inside
    // it. The window owns the control from setParent on, so the returned pointer is good only
    // while the window lives.
    window = std::make_unique<QWidget>();
    window->resize(size);
    control->setParent(window.get());
    // The control gets the size less 10 px on every side: a size of 420 x 80 gives it 400 x 60.
    // Tests that need exact positions therefore read the control's own rect.
    control->setGeometry(QRect(QPoint(0, 0), size).adjusted(10, 10, -10, -10));
    // setParent hides a widget, and showing the window shows the children it already has. A child
    // added after this point needs its own show().
    window->show();
    return control;
}

QList<CCSegment> threeSegments()
{
    // The counts cover the three cases that matter: none at all, a number, and a 0 that is
    // present. nullopt and 0 must stay distinct, as only the first means no badge.
    return {{QStringLiteral("All"), std::nullopt, AppColors::gold, std::nullopt},
            {QStringLiteral("Unread"), 4, AppColors::gold, std::nullopt},
            {QStringLiteral("Groups"), 0, AppColors::green, Icon::group}};
}

QList<CCNavItem> sixTabs(bool badge)
{
    // Only the first tab takes the badge from the argument; the others leave that field at its
    // default.
    return {{Icon::brand, QStringLiteral("Messages"), badge}, {Icon::bulk, QStringLiteral("Bulk")},
            {Icon::schedule, QStringLiteral("Schedule")},     {Icon::broadcasts, QStringLiteral("Broadcasts")},
            {Icon::activity, QStringLiteral("Activity")},     {Icon::settings, QStringLiteral("Settings")}};
}

}  // namespace

TEST(SegmentedControlTaps, EverySegmentCallsBackAlsoTheSelectedOne)
{
    std::unique_ptr<QWidget> window;
    QList<int> taps;
    auto* control = shown(window,
                          new CCSegmentedControl({threeSegments(), 1, [&](int i) { taps.append(i); }}),
                          QSize(420, 80));
    // The same static function that yields the segments' rects is given the control's own rect, so
    // the taps follow the layout instead of fixed pixels.
    const QList<QRectF> rects = CCSegmentedControl::segmentRects(QRectF(control->rect()), 3);
    tap(control, rects[1].center().toPoint());  // the selected one
    tap(control, rects[0].center().toPoint());
    // For a QRectF, right() and bottom() are the true edges, so stepping back 3 and 2 px keeps the
    // point inside the segment yet away from its caption.
    tap(control, QPoint(int(rects[2].right()) - 3, int(rects[2].bottom()) - 2));  // an empty corner of it
    // Segment 1 was selected already and is still reported. The order of the list also shows that
    // one tap gives one call.
    EXPECT_EQ(taps, (QList<int>{1, 0, 2}));
    // The control never moves its own selection.
    EXPECT_EQ(control->shownSelection(1), 1);
    EXPECT_EQ(control->shownSelection(0), 0);
    auto targets = control->findChildren<QAbstractButton*>();
    // An assert, because the lines below index into the list.
    ASSERT_EQ(targets.size(), 3);
    EXPECT_TRUE(targets[1]->isChecked());
    EXPECT_FALSE(targets[0]->isChecked());
    // The spoken name joins label and count, "Unread" and 4, so the badge is not lost to a screen
    // reader.
    EXPECT_EQ(targets[1]->accessibleName(), QStringLiteral("Unread 4"));
}

TEST(SegmentedControlTaps, CountBadgeAndEllipsis)
{
    const QList<CCSegment> segments = threeSegments();
    const QRectF narrow(0, 0, 60, 37);
    // A count of 0 still has its badge; no count, no badge.
    EXPECT_FALSE(CCSegmentedControl::content(narrow, segments[2]).badge.isEmpty());
    EXPECT_TRUE(CCSegmentedControl::content(narrow, segments[0]).badge.isEmpty());
    // A caption too long for its share is cut; the badge keeps its whole width inside the segment.
    CCSegment longOne{QStringLiteral("A very long segment caption"), 128, AppColors::gold, std::nullopt};
    const auto content = CCSegmentedControl::content(QRectF(0, 0, 120, 37), longOne);
    EXPECT_TRUE(content.captionText.endsWith(QChar(0x2026))) << content.captionText.toStdString();
    // The caption gives way, not the badge: in 120 px the badge must end within the segment, with
    // half a pixel allowed for rounding.
    EXPECT_LE(content.badge.right(), 120.5);
    EXPECT_GE(content.caption.left(), -0.5);
    const auto roomy = CCSegmentedControl::content(QRectF(0, 0, 400, 37), longOne);
    EXPECT_GT(roomy.badge.width(), 0);
    // The same count of 128 gives the same badge width at 120 px and at 400 px, so all the
    // shortening falls on the caption.
    EXPECT_DOUBLE_EQ(roomy.badge.width(), content.badge.width());
    EXPECT_EQ(roomy.captionText, longOne.label);
}

TEST(SegmentedControlMotion, SelectionRunsOrMovesAtOnceUnderReducedMotion)
{
    std::unique_ptr<QWidget> window;
    auto* control = shown(window, new CCSegmentedControl({threeSegments(), 0, {}}), QSize(420, 80));
    // New options are how the selection moves: from segment 0 to segment 2 here, with motion still
    // on.
    control->setOptions({threeSegments(), 2, {}});
    // Read straight after setOptions, before the event loop can carry the animation to its end.
    EXPECT_LT(control->shownSelection(2), 1);  // running
    // Both ends are awaited, because the old segment has to fall to 0 as well as the new one reach
    // 1.
    EXPECT_TRUE(waitFor([&] { return control->shownSelection(2) == 1 && control->shownSelection(0) == 0; }, 2000));

    ScopedReducedMotion reduced;
    // Reduced motion holds from its declaration to the end of the scope, so only this change
    // jumps. The values are read with no wait between.
    control->setOptions({threeSegments(), 1, {}});
    EXPECT_EQ(control->shownSelection(1), 1);
    EXPECT_EQ(control->shownSelection(2), 0);
}

TEST(BottomNavTaps, EveryEntryCallsBackAlsoTheCurrentOne)
{
    std::unique_ptr<QWidget> window;
    QList<int> taps;
    auto* nav = shown(window, new CCBottomNav({sixTabs(true), 0, [&](int i) { taps.append(i); }}), QSize(420, 120));
    const auto geometry = CCBottomNav::layout(QSizeF(nav->size()), 6);
    tap(nav, geometry.entries[0].center().toPoint());
    // The second tap lands 1 px inside the corner of the last entry, which shows that the whole
    // entry is the target and not just its glyph or caption.
    tap(nav, geometry.entries[5].topLeft().toPoint() + QPoint(1, 1));
    EXPECT_EQ(taps, (QList<int>{0, 5}));
    // The tap on entry 5 was reported but moved nothing: the nav shows the current index from its
    // options until new options arrive.
    EXPECT_EQ(nav->shownSelection(0), 1);
    const auto targets = nav->findChildren<QAbstractButton*>();
    ASSERT_EQ(targets.size(), 6);
    EXPECT_EQ(targets[3]->accessibleName(), QStringLiteral("Broadcasts"));
    EXPECT_TRUE(targets[0]->isChecked());

    ScopedReducedMotion reduced;
    nav->setOptions({sixTabs(true), 3, {}});
    EXPECT_EQ(nav->shownSelection(3), 1);
    EXPECT_EQ(nav->shownSelection(0), 0);
}

TEST(BottomNavPaint, TheBadgeDotShowsCurrentOrNot)
{
    const QSizeF size(420, CCBottomNav::height());
    const auto geometry = CCBottomNav::layout(size, 6);
    // With 0 the badged tab is itself the current one; with 2 another tab is. Together with the
    // badge on and off this makes four pictures.
    for (int current : {0, 2}) {
        for (bool badge : {true, false}) {
            const CCBottomNav::Options options{sixTabs(badge), current, {}};
            const QImage image = testutil::painted(size.toSize(), AppColors::cream, [&](QPainter& p) {
                // The selection amounts are passed in directly, 1 for the current tab and 0 for
                // the others, so the painting is tested at rest without a widget or an animation.
                CCBottomNav::paint(p, size, options, {current == 0 ? 1.0 : 0.0, 0, current == 2 ? 1.0 : 0.0}, {});
            });
            // The dot's place is derived from the glyph's, which comes from the entry's rect. The
            // geometry must be laid out for the same size as the painted image, or the sampled
            // pixel would miss the dot.
            const QRectF dot = CCBottomNav::badgeRect(CCBottomNav::glyphRect(geometry.entries[0], geometry.captions));
            const QColor centre = image.pixelColor(dot.center().toPoint());
            // Comparing with the flag checks both directions at once: near rose when there is a
            // badge, clearly not rose when there is none.
            EXPECT_EQ(testutil::colourDistance(centre, AppColors::rose) < 30, badge) << current << badge;
        }
    }
}

TEST(PrimaryButton, ActiveOnlyWithAnActionAndEnabled)
{
    std::unique_ptr<QWidget> window;
    int presses = 0;
    // The flag says enabled, but there is no callback, and that alone makes the button inactive.
    auto* button = shown(window, new CCPrimaryButton({QStringLiteral("Save"), {}, false, std::nullopt, true, 52}),
                         QSize(300, 80));
    EXPECT_FALSE(button->isEnabled());  // announced as disabled
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Save"));
    QTest::mouseClick(button, Qt::LeftButton);

    // The opposite case: a callback is present and the enabled flag is off. Neither click so far
    // may count, so presses is still 0 below.
    button->setOptions({QStringLiteral("Saving…"), [&] { ++presses; }, false, std::nullopt, false, 52});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(presses, 0);

    button->setOptions({QStringLiteral("Save"), [&] { ++presses; }, true, Icon::create, true, 46});
    EXPECT_TRUE(button->isEnabled());
    // The height comes from the options, not from the geometry the window gave: 46 here, after 52
    // before.
    EXPECT_EQ(button->height(), 46);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // Active: gold; inactive: the sunken fill.
    auto centreOf = [](const CCPrimaryButton::Options& o) {
        const QImage image = testutil::painted(QSize(200, 52), Qt::transparent,
                                               [&](QPainter& p) { CCPrimaryButton::paint(p, QRectF(0, 0, 200, 52), o); });
        // The sample is halfway down the 52 px height and 8 px from the left, on the fill and
        // clear of the short caption.
        return image.pixelColor(8, 26);
    };
    EXPECT_EQ(centreOf({QStringLiteral("Save"), {}, false, std::nullopt, true, 52}), AppColors::sunken);
    // An empty lambda is still an action, unlike the {} above, so this paints as active. The
    // distance of 40 lets the gold at that spot differ a little from goldLight, whereas the
    // inactive fill must match exactly.
    EXPECT_LT(testutil::colourDistance(centreOf({QStringLiteral("Save"), [] {}, false, std::nullopt, true, 52}),
                                       AppColors::goldLight),
              40);
}

TEST(FabAndComposeBar, TapsRunTheirActions)
{
    std::unique_ptr<QWidget> window;
    int fab = 0, bar = 0;
    auto* holder = new QWidget;
    shown(window, holder, QSize(400, 200));
    auto* fabButton = new CCFab({[&] { ++fab; }, QStringLiteral("Compose message")}, holder);
    auto* compose = new CCComposeBar({1, 3, [&] { ++bar; }, QStringLiteral("Compose message")}, holder);
    // Only the width is chosen here; the bar keeps the height it set for itself.
    compose->setGeometry(0, 80, 360, compose->height());
    // The holder is visible already, so children added to it now stay hidden until they are shown
    // themselves.
    fabButton->show();
    compose->show();
    EXPECT_EQ(fabButton->size(), QSize(56, 56));
    EXPECT_EQ(fabButton->accessibleName(), QStringLiteral("Compose message"));
    QTest::mouseClick(fabButton, Qt::LeftButton);
    QTest::mouseClick(compose, Qt::LeftButton, {}, QPoint(8, 8));
    // The two clicks lie near opposite ends of the 360 px bar, and both must count: the whole bar
    // is the target.
    QTest::mouseClick(compose, Qt::LeftButton, {}, QPoint(340, 30));
    EXPECT_EQ(fab, 1);
    EXPECT_EQ(bar, 2);
    // Each noun takes its form from its own count: 1 gives "contact" and 3 gives "groups".
    EXPECT_EQ(compose->accessibleDescription(), QString::fromUtf8("1 contact \u00B7 3 groups"));
}

TEST(SearchField, ReportsEditsAndClearTapsWithoutChangingTheText)
{
    std::unique_ptr<QWidget> window;
    QStringList edits;
    int clears = 0;
    auto* field = shown(window,
                        new CCSearchField({QStringLiteral("Search contacts"), [&](const QString& t) { edits << t; },
                                           [&] { ++clears; }}),
                        QSize(320, 70));
    EXPECT_TRUE(field->clearButton()->isVisible());  // also while the field is empty
    EXPECT_EQ(field->controller()->placeholderText(), QStringLiteral("Search contacts"));
    // Each character is a key press of its own, so the callback runs twice, each time with the
    // whole text so far.
    QTest::keyClicks(field->controller(), QStringLiteral("ab"));
    EXPECT_EQ(edits, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(field->controller()->text(), QStringLiteral("ab"));  // emptying it is the screen's part
    // The screen setting the text is no edit.
    field->controller()->setText(QString());
    // Still the two typed edits. If setText were reported too, a screen that writes the text from
    // its own state would be called back by its own change.
    EXPECT_EQ(edits.size(), 2);

    // Options replace the earlier ones as a whole, so both callbacks are gone now.
    field->setOptions({QStringLiteral("Search…"), {}, {}});
    // Whether the clear button shows depends on having a clear callback, not on the text, as the
    // empty field at the start also showed.
    EXPECT_FALSE(field->clearButton()->isVisible());
    QTest::keyClicks(field->controller(), QStringLiteral("x"));  // no onChanged: nothing to call
    EXPECT_EQ(edits.size(), 2);
}

TEST(CheckableTile, TheBoxIsTheTapTargetTheGapBelowIsNot)
{
    std::unique_ptr<QWidget> window;
    int taps = 0;
    auto* tile = CCCheckableListTile::contact(
        {QStringLiteral("Amal & Sons"), QStringLiteral("+971 50 123 4567"), AppColors::slate, false, [&] { ++taps; }, 0,
         QStringLiteral("contact-1"), nullptr});
    shown(window, tile, QSize(380, 120));
    EXPECT_EQ(tile->objectName(), QStringLiteral("contact-1"));
    // A customer's name is announced as written; its "&" makes no keyboard shortcut.
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("Amal & Sons"));
    EXPECT_TRUE(tile->shortcut().isEmpty());
    tap(tile, QPoint(30, 30));                    // on the avatar
    tap(tile, QPoint(tile->width() - 20, 30));    // on the tick box
    // The tile's widget reaches below its visible box to hold the gap, so a point 3 px above its
    // bottom edge is on the widget but must not count as a tap.
    tap(tile, QPoint(200, tile->height() - 3));   // in the 8 px below the box
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(tile->isChecked());  // the screen decides
}

TEST(CheckableTile, TextBlockFollowsTheTitleNotTheRow)
{
    CCCheckableListTile::Options latin;
    latin.title = QStringLiteral("Amal");
    latin.subtitle = QStringLiteral("+971501234567");
    latin.monoSubtitle = true;
    CCCheckableListTile::Options arabic = latin;
    arabic.title = QStringLiteral("أمل حداد");
    const QSizeF size(360, 76), avatar(44, 44), badge(30, 16);
    // Both layouts get the same sizes and the same left-to-right row; only the script of the title
    // differs. Any difference between l and a therefore comes from the title.
    const auto l = CCCheckableListTile::layout(size, avatar, badge, latin, Qt::LeftToRight);
    const auto a = CCCheckableListTile::layout(size, avatar, badge, arabic, Qt::LeftToRight);
    // The avatar and the tick box keep their places, since they follow the row's direction and not
    // the title's.
    EXPECT_EQ(a.leading, l.leading);
    EXPECT_EQ(a.check, l.check);
    EXPECT_LT(l.leading.right(), l.text.left());
    EXPECT_GT(l.check.left(), l.text.right());
    EXPECT_DOUBLE_EQ(l.title.left(), l.text.left());
    // The badge follows the title with a 6 px gap: to the right of a Latin title, and mirrored for
    // an Arabic one, whose right edge meets the text block's.
    EXPECT_DOUBLE_EQ(l.trailing.left(), l.title.right() + 6);
    EXPECT_DOUBLE_EQ(a.title.right(), a.text.right());
    EXPECT_DOUBLE_EQ(a.trailing.right(), a.title.left() - 6);  // the badge stands to the left
    // The phone number does not move with the title: only the title line is mirrored.
    EXPECT_EQ(a.subtitle, l.subtitle);
    // An empty subtitle keeps its line; none gives one line.
    CCCheckableListTile::Options empty = latin;
    // This puts an empty string into the optional, which still counts as a subtitle; reset() below
    // removes it, and only then does the line go.
    empty.subtitle = QString();
    EXPECT_FALSE(CCCheckableListTile::layout(size, avatar, {}, empty, Qt::LeftToRight).subtitle.isEmpty());
    empty.subtitle.reset();
    EXPECT_TRUE(CCCheckableListTile::layout(size, avatar, {}, empty, Qt::LeftToRight).subtitle.isEmpty());
}

TEST(CheckableTile, ChoosingAnimatesOrChangesAtOnceUnderReducedMotion)
{
    {
        // The entrance draws the row, its avatar's glow and its tick box's glow cleanly.
        testutil::ScopedWarnings warnings;
        std::unique_ptr<QWidget> window;
        auto* tile = CCCheckableListTile::group({QStringLiteral("Team"), false, {}, 2});
        shown(window, tile, QSize(380, 120));
        EXPECT_NE(tile->graphicsEffect(), nullptr);  // the entrance
        // Only direct children of the window are counted, so this finds the row's own glow, a
        // sibling of the tile, and not glows deeper inside it.
        auto glow = [&] { return window->findChildren<CCShadowLayer*>(QString(), Qt::FindDirectChildrenOnly).size(); };
        EXPECT_EQ(glow(), 0);
        // The selection changes while the entrance is still running, so the two animations
        // overlap.
        tile->setGroup({QStringLiteral("Team"), true, {}, 2});
        EXPECT_LT(tile->shownSelection(), 1);
        // The row and its tick box keep separate values, so both have to arrive.
        EXPECT_TRUE(waitFor([&] { return tile->shownSelection() == 1 && tile->check()->shownTick() == 1; }, 2000));
        // Once the entrance is over the row's glow takes its place.
        EXPECT_TRUE(waitFor([&] { return tile->graphicsEffect() == nullptr && glow() == 1; }, 2000));
        // grab() paints the whole window now, so that any painting warning is raised before the
        // messages are checked.
        EXPECT_FALSE(window->grab().isNull());
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    }
    // Set before the tile is made, because the entrance belongs to its first showing. Without an
    // entrance the glow is there at once.
    ScopedReducedMotion reduced;
    std::unique_ptr<QWidget> window;
    auto* tile = CCCheckableListTile::group({QStringLiteral("Team"), false, {}, 5});
    shown(window, tile, QSize(380, 120));
    EXPECT_EQ(tile->graphicsEffect(), nullptr);  // no entrance
    EXPECT_EQ(window->findChildren<CCShadowLayer*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    tile->setGroup({QStringLiteral("Team"), true, {}, 5});
    EXPECT_EQ(tile->shownSelection(), 1);
    EXPECT_EQ(tile->check()->shownTick(), 1);
    // No colour was passed in: the green accent comes from making the tile as a group.
    EXPECT_EQ(tile->options().accent, AppColors::green);
}

TEST(SelectAllRow, TickFollowsTheCounts)
{
    std::unique_ptr<QWidget> window;
    ScopedReducedMotion reduced;
    int taps = 0;
    auto* row = shown(window, new CCSelectAllRow({0, 0, AppColors::gold, [&] { ++taps; }, QStringLiteral("Select All")}),
                      QSize(360, 60));
    // 0 and 0 are equal, yet the box stays empty: with nothing in the list, "all" is not ticked.
    EXPECT_FALSE(row->check()->options().selected);
    EXPECT_EQ(row->accessibleDescription(), QStringLiteral("0 of 0"));
    row->setOptions({41, 40, AppColors::gold, [&] { ++taps; }, QStringLiteral("Select all results")});
    // 41 and 40 tick the box although they differ, so the rule is not plain equality of the
    // counts.
    EXPECT_TRUE(row->check()->options().selected);
    EXPECT_EQ(row->check()->shownTick(), 1);
    // Clicking the row runs the callback once and leaves the tick to the next options.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 2));  // in the space above: still the row
    EXPECT_EQ(taps, 1);
}

TEST(CheckMotion, TicksRunOrJumpUnderReducedMotion)
{
    std::unique_ptr<QWidget> window;
    auto* check = shown(window, new CCCheck({false, AppColors::gold, 24}), QSize(80, 80));
    check->setOptions({true, AppColors::gold, 24});
    EXPECT_LT(check->shownTick(), 1);
    EXPECT_TRUE(waitFor([&] { return check->shownTick() == 1; }, 2000));
    ScopedReducedMotion reduced;
    // Unticking is covered too: the value drops from 1 to 0 with no step between.
    check->setOptions({false, AppColors::gold, 24});
    EXPECT_EQ(check->shownTick(), 0);
}

TEST(OverlayScaffold, ColumnWithAndWithoutStepperAndFooter)
{
    // With reduced motion the entrance is over from the start, so the positions measured below are
    // final ones.
    ScopedReducedMotion reduced;
    std::unique_ptr<QWidget> window;
    auto* body = new QWidget;
    auto* overlay = shown(window, new CCOverlayScaffold({QStringLiteral("Add recipients"), body}), QSize(420, 600));
    // Layout requests are handled as posted events. Without this the geometry read next could
    // still be the old one.
    QCoreApplication::processEvents();
    // Only the header and the body: the body reaches the bottom.
    EXPECT_EQ(body->mapTo(overlay, QPoint(0, body->height())).y(), overlay->height());
    EXPECT_EQ(body->width(), overlay->width());

    auto* stepper = new CCStepper({{QStringLiteral("Recipients"), QStringLiteral("Message"), QStringLiteral("Schedule")}, 1});
    auto* footer = new CCPrimaryButton({QStringLiteral("Continue"), [] {}, true, std::nullopt, true, 52});
    // The same body is handed over again and stays in use while the stepper and footer join it in
    // the column.
    overlay->setOptions({QStringLiteral("New schedule"), body, stepper, footer, {}});
    QCoreApplication::processEvents();
    const QRect footerBox(footer->mapTo(overlay, QPoint(0, 0)), footer->size());
    EXPECT_EQ(footerBox.left(), 16);
    // QRect::right() is left + width - 1, hence the extra 1. The overlay is 400 wide, so the
    // footer ends at x = 383 and 400 - 383 - 1 = 16; the bottom edge is worked out in the same
    // way.
    EXPECT_EQ(overlay->width() - footerBox.right() - 1, 16);
    EXPECT_EQ(overlay->height() - footerBox.bottom() - 1, 22);
    // With an overlay height of 580, the 52 px footer runs from y = 506 to 557, which leaves 22
    // below it, and the body ends 12 above it, at 494.
    EXPECT_EQ(footerBox.top() - body->mapTo(overlay, QPoint(0, body->height())).y(), 12);
    EXPECT_EQ(stepper->mapTo(overlay, QPoint(0, 0)).x(), 16);

    // A later build without the footer takes it out of the column again.
    overlay->setOptions({QStringLiteral("New schedule"), body, stepper, nullptr, {}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(footer->isVisible());
    // The body takes back the space of the footer and of both gaps, not just the footer's height.
    EXPECT_EQ(body->mapTo(overlay, QPoint(0, body->height())).y(), overlay->height());

    // Outside text is plain text.
    overlay->setOptions({QStringLiteral("<b>Bold</b>"), body, nullptr, nullptr, {}});
    auto* title = overlay->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // QLabel's default format detects markup and would show a bold word; plain text shows the tags
    // as typed.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
}

TEST(OverlayScaffold, CloseRunsOnCloseOrLeavesThePageButNeverTheFirst)
{
    ScopedReducedMotion reduced;
    Navigator navigator;
    navigator.resize(400, 500);
    navigator.show();
    auto closeOf = [](QWidget* overlay) { return overlay->findChild<QAbstractButton*>(QStringLiteral("closeButton")); };

    auto* first = new CCOverlayScaffold({QStringLiteral("Compose"), new QWidget});
    navigator.push(first, QStringLiteral("First"));
    QAbstractButton* close = closeOf(first);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->size(), QSize(38, 38));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    // There is no close callback here, so the button asks the navigator to leave the page, and the
    // navigator keeps its last one.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(navigator.size(), 1);  // the first page stays

    auto* second = new CCOverlayScaffold({QStringLiteral("Add recipients"), new QWidget});
    navigator.push(second, QStringLiteral("Second"));
    // The new page has to be laid out before its button's position can be read.
    QCoreApplication::processEvents();
    EXPECT_EQ(closeOf(second)->mapTo(second, QPoint(0, 0)), QPoint(16, 16));
    QTest::mouseClick(closeOf(second), Qt::LeftButton);
    EXPECT_EQ(navigator.size(), 1);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("First"));

    int own = 0;
    // The first page gets a callback on the same counter, so a close that reached it as well would
    // make own 2 instead of 1.
    first->setOptions({QStringLiteral("New schedule"), new QWidget, nullptr, nullptr, [&] { ++own; }});
    auto* third = new CCOverlayScaffold({QStringLiteral("New schedule"), new QWidget, nullptr, nullptr, [&] { ++own; }});
    navigator.push(third, QStringLiteral("Third"));
    QTest::mouseClick(closeOf(third), Qt::LeftButton);
    EXPECT_EQ(own, 1);
    // First and Third both remain: with a callback set, the scaffold runs it and does not leave
    // the page itself.
    EXPECT_EQ(navigator.size(), 2);  // the screen's own close decides
}

TEST(OverlayScaffold, EntranceRisesAndFadesInOrIsInPlaceAtOnce)
{
    {
        ScopedReducedMotion reduced;
        std::unique_ptr<QWidget> window;
        auto* overlay = shown(window, new CCOverlayScaffold({QStringLiteral("Compose"), new QWidget}), QSize(400, 500));
        EXPECT_EQ(overlay->entrance(), 1);
        // The overlay has one direct child, a frame around the whole content. The entrance moves
        // and fades this frame, so the overlay itself keeps its place.
        const auto frames = overlay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0]->geometry(), overlay->rect());
        EXPECT_EQ(frames[0]->graphicsEffect(), nullptr);  // fully opaque
    }
    // Nested effects (the fade over the stepper's glow and the button's shadow) paint cleanly.
    testutil::ScopedWarnings warnings;
    std::unique_ptr<QWidget> window;
    auto* stepper = new CCStepper({{QStringLiteral("Recipients"), QStringLiteral("Message"), QStringLiteral("Schedule")}, 2});
    auto* footer = new CCPrimaryButton({QStringLiteral("Continue"), [] {}, true, std::nullopt, true, 52});
    auto* overlay = shown(window, new CCOverlayScaffold({QStringLiteral("New schedule"), new QWidget, stepper, footer}),
                          QSize(400, 500));
    // value(0) gives a null pointer for an empty list, where operator[] would be out of range; the
    // assert below then catches it.
    const QWidget* frame = overlay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_LT(overlay->entrance(), 1);
    EXPECT_GT(frame->y(), 10);  // still low
    ASSERT_NE(qobject_cast<QGraphicsOpacityEffect*>(frame->graphicsEffect()), nullptr);
    // One grab during the fade and one after it, so both ways of painting are covered by the
    // warning check at the end.
    EXPECT_FALSE(window->grab().isNull());
    // The effect has to be gone, not merely at full opacity, because a widget with an effect is
    // painted through an extra buffer.
    EXPECT_TRUE(waitFor([&] { return overlay->entrance() == 1 && frame->graphicsEffect() == nullptr; }, 2000));
    EXPECT_EQ(frame->y(), 0);
    EXPECT_FALSE(window->grab().isNull());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST(DataVizMotion, FiguresCountOrShowAtOnceUnderReducedMotion)
{
    {
        std::unique_ptr<QWidget> window;
        auto* holder = shown(window, new QWidget, QSize(400, 300));
        auto* ring = new CCRing({66.5, 150, 16, AppColors::green, QStringLiteral("success"), true}, holder);
        auto* number = new CCAnimatedNumber({1234, AppType::statValue(), true, AppColors::goldSplash}, holder);
        number->move(200, 0);
        ring->show();
        number->show();
        EXPECT_LT(ring->shownValue(), 66.5);
        // The text is compared in its final form, with the thousands separator; while counting it
        // shows some other figure.
        EXPECT_NE(number->text(), QStringLiteral("1,234"));
        EXPECT_TRUE(waitFor([&] { return ring->shownValue() == 66.5 && number->text() == QStringLiteral("1,234"); },
                            3000));
        // A later value moves from where the figure stands.
        ring->setOptions({20, 150, 16, AppColors::green, QStringLiteral("success"), true});
        // The ring stood at 66.5, so on its way down to 20 it is still above 20. Had it started
        // again from 0, it would be below.
        EXPECT_GT(ring->shownValue(), 20);
        // The spoken name carries the new value at once, without waiting for the drawing to catch
        // up.
        EXPECT_EQ(ring->accessibleName(), QStringLiteral("20% success"));
    }
    ScopedReducedMotion reduced;
    std::unique_ptr<QWidget> window;
    auto* holder = shown(window, new QWidget, QSize(400, 300));
    // NaN compares false with everything, even itself, so it could not be reached or clamped by
    // comparison alone; the ring has to show 0 for it.
    auto* ring = new CCRing({std::numeric_limits<qreal>::quiet_NaN(), 150, 16, AppColors::green,
                             QStringLiteral("success"), true},
                            holder);
    auto* number = new CCAnimatedNumber({1234, AppType::statValue(), true, AppColors::goldSplash}, holder);
    auto* zero = new CCAnimatedNumber({0, AppType::statValue(), true, AppColors::goldSplash}, holder);
    ring->show();
    number->show();
    zero->show();
    EXPECT_EQ(ring->shownValue(), 0);
    EXPECT_EQ(number->text(), QStringLiteral("1,234"));
    EXPECT_EQ(zero->text(), QStringLiteral("0"));
    number->setOptions({98765, AppType::statValue(), true, AppColors::goldSplash});
    EXPECT_EQ(number->text(), QStringLiteral("98,765"));
}

TEST(SparklineAndDoodle, PaintedOncePerInputOrSize)
{
    ChatDoodleBackground::forgetKeptPatterns();
    // The count is shared by all backdrops in the process, so only the difference from this point
    // on means anything.
    const int before = ChatDoodleBackground::paintedCount();
    const auto painted = [&] { return ChatDoodleBackground::paintedCount() - before; };
    // The pattern alone, over nothing.
    const auto drawn = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, so equal images
        // mean equal patterns.
        w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    std::unique_ptr<QWidget> window;
    auto* doodle = shown(window, new ChatDoodleBackground, QSize(400, 300));
    EXPECT_TRUE(waitFor([&] { return painted() == 1; }, 2000));
    for (int i = 0; i < 3; ++i) {
        doodle->update();
        // repaint() paints at once, whereas update() only asks for it, so three real paints have
        // happened before the count is checked.
        doodle->repaint();
    }
    EXPECT_EQ(painted(), 1);
    const QImage first = drawn(*doodle);

    // Another backdrop of that size (a thread opened afresh) copies the same picture.
    ChatDoodleBackground other;
    other.resize(doodle->size());
    EXPECT_EQ(drawn(other), first);
    EXPECT_EQ(painted(), 1);

    doodle->resize(500, 300);
    // Neither the kept width of 380 nor the picture made for it covers 480 or more, so a wider
    // backdrop needs a second painting.
    doodle->repaint();
    EXPECT_EQ(painted(), 2);
    // A backdrop made after the resize shows the pattern of the new size, as drawn afresh for it,
    // and a smaller one shows exactly the top-left part of it.
    ChatDoodleBackground after;
    after.resize(doodle->size());
    const QImage kept = drawn(after);
    other.resize(450, 200);
    const QImage part = drawn(other);
    // The 450 x 200 backdrop fits inside the kept 500 x 300 picture, so nothing new was painted
    // for it.
    EXPECT_EQ(painted(), 2);
    ChatDoodleBackground::forgetKeptPatterns();
    EXPECT_EQ(drawn(after), kept);
    // With the kept picture dropped, the same size is painted afresh and must match what was
    // copied before, pixel for pixel.
    EXPECT_EQ(painted(), 3);
    ChatDoodleBackground::forgetKeptPatterns();
    EXPECT_EQ(drawn(other), part);
    // Painted alone at 450 x 200, the pattern equals that corner of the larger one. It is anchored
    // at the top left and does not stretch with the size, which is what lets one picture serve
    // smaller backdrops.
    EXPECT_EQ(part, kept.copy(0, 0, 450, 200));
    EXPECT_EQ(painted(), 4);

    CCSparkline line({{1, 2, 3}, AppColors::gold, 200, 90});
    EXPECT_EQ(line.size(), QSize(200, 90));
    line.setOptions({{1, 2, 3}, AppColors::gold, 240, 90});
    // The sparkline takes its size from its options, so a new width resizes the widget without a
    // layout.
    EXPECT_EQ(line.size(), QSize(240, 90));
}
