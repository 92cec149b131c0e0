// Dialogs, bottom sheets and pop-up menus: who may dismiss them and what they give back. Driven
// by clicks and keys on their parts; nothing waits in a modal loop.
#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/popup_menu.h"
#include "support/await.h"
#include "support/test_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Opens dialogs, sheets and menus on the fixture's window, closes them through synthetic input or
// direct calls, and reads the outcome from the future returned on opening. A dialog's future holds
// a QVariant that is invalid after a dismissal; sheets and menus give an optional that is empty
// then, so an answer of false stays distinct from no answer. The widgets delete themselves some
// time after closing, which is why QPointers watch them and the tests wait for null.
AlertOptions alert(const QString& title, const QString& message, const QList<AlertButton>& buttons, bool dismissible)
{
    AlertOptions o;
    o.title = title;
    o.message = message;
    o.buttons = buttons;
    o.dismissible = dismissible;
    return o;
}

// Ways to close a dialog without choosing an answer. Escape is sent both to the dialog and to a
// button inside it, because in use the key arrives at whichever control has the focus and has to
// take effect from there too.
enum class Outside { Escape, EscapeFromAControl, Click, WindowClose };

struct DismissCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest demands.
    const char* name;
    bool dismissible;
    Outside how;
};

const DismissCase kDismissCases[] = {
    {"DismissibleEsc", true, Outside::Escape},
    {"DismissibleEscFromButton", true, Outside::EscapeFromAControl},
    {"DismissibleClickOutside", true, Outside::Click},
    {"DismissibleWindowClose", true, Outside::WindowClose},
    {"FixedEsc", false, Outside::Escape},
    {"FixedEscFromButton", false, Outside::EscapeFromAControl},
    {"FixedClickOutside", false, Outside::Click},
    {"FixedWindowClose", false, Outside::WindowClose},
};

class DialogDismissal : public WindowTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(DialogDismissal, FollowsTheCallersRule)
{
    const DismissCase c = GetParam();
    // A QPointer turns null when the dialog deletes itself; a raw pointer would dangle by the time
    // the checks below look at it.
    QPointer<AlertDialog> dialog = new AlertDialog(
        &window, alert("Error", "Could not delete the account.", {{"OK", "ok"}}, c.dismissible));
    // Returns at once with an unfinished future, which leaves the test free to send events itself.
    QFuture<QVariant> result = dialog->present();
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_NE(dialog->barrier(), nullptr);
    EXPECT_TRUE(dialog->barrier()->isVisible());

    switch (c.how) {
    case Outside::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
    case Outside::EscapeFromAControl: QTest::keyClick(dialog->buttons().first(), Qt::Key_Escape); break;
    // The point is in the barrier's own coordinates, close to its corner.
    case Outside::Click: QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(5, 5)); break;
    case Outside::WindowClose: dialog->close(); break;
    }
    // Lets queued events run. For the fixed rows this also gives a wrongly accepted dismissal time
    // to show itself before the future is checked.
    testutil::spin(20);

    if (c.dismissible) {
        // Must be an ASSERT: result() on an unfinished future blocks, so the test would hang
        // instead of failing.
        ASSERT_TRUE(result.isFinished());
        EXPECT_FALSE(result.result().isValid());
        EXPECT_TRUE(testutil::waitFor([&] { return dialog.isNull(); }, 2000));
        EXPECT_EQ(window.findChild<ModalBarrier*>(), nullptr);
    } else {
        EXPECT_FALSE(result.isFinished());
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        // The refused attempt must leave the dialog working: its button still closes it and
        // delivers "ok".
        dialog->buttons().first()->click();
        EXPECT_EQ(testutil::await(result).toString(), "ok");
    }
}

// Builds names such as Rules/DialogDismissal.FollowsTheCallersRule/FixedEsc.
INSTANTIATE_TEST_SUITE_P(Rules, DialogDismissal, ::testing::ValuesIn(kDismissCases),
                         [](const auto& info) { return std::string(info.param.name); });

using AlertTest = WindowTest;

TEST_F(AlertTest, ShowsCallersTextPlainAndGivesTheButtonsValue)
{
    QFuture<QVariant> result = AlertDialog::ask(
        &window, alert("<b>Done</b>", "Saved <i>3</i> items", {{"Cancel", false}, {"Delete", true}}, true));
    // ask() hands back only the future, so the dialog has to be looked up among the window's
    // children.
    auto* dialog = window.findChild<AlertDialog*>();
    ASSERT_NE(dialog, nullptr);
    const auto labels = dialog->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) {
        // QLabel's default format guesses, and would render "<b>Done</b>" as bold text instead of
        // showing the tags.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    // Title first, then message, and no further label in the dialog.
    EXPECT_EQ(texts, (QStringList{"<b>Done</b>", "Saved <i>3</i> items"}));
    ASSERT_EQ(dialog->buttons().size(), 2);
    EXPECT_FALSE(result.isFinished());
    dialog->buttons().at(1)->click();
    EXPECT_EQ(testutil::await(result), QVariant(true));
}

// A sheet like the thread's confirmation: "Turn on" gives true, "Cancel" false.
struct ConfirmSheet {
    // The buttons and the label are children of content through its layout, so these pointers are
    // good only as long as content lives.
    QPushButton* turnOn;
    QPushButton* cancel;
    QLabel* text;
    QWidget* content;
};

// Builds the content before any sheet exists; the caller then passes content to a BottomSheet.
// That is why the buttons look up their sheet at the click and not here.
ConfirmSheet makeConfirm()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* text = new QLabel("AI automatically sends replies it's confident about.");
    auto* on = new QPushButton("Turn on");
    auto* cancel = new QPushButton("Cancel");
    layout->addWidget(text);
    layout->addWidget(on);
    layout->addWidget(cancel);
    // The button is also the context object, so the connection ends with it and the captured
    // pointer cannot outlive it.
    QObject::connect(on, &QPushButton::clicked, on, [on] { BottomSheet::of(on)->finish(true); });
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { BottomSheet::of(cancel)->finish(false); });
    return {on, cancel, text, content};
}

using SheetTest = WindowTest;

TEST_F(SheetTest, GivesTheValueItsContentFinishesWith)
{
    // The false round matters most: "Cancel" must arrive as a present value of false, not as an
    // empty optional.
    for (bool chooseOn : {true, false}) {
        ConfirmSheet c = makeConfirm();
        QPointer<BottomSheet> sheet = new BottomSheet(&window, c.content);
        QFuture<std::optional<QVariant>> result = sheet->present();
        ASSERT_TRUE(sheet->isVisible());
        // The panel sits at the bottom of the window, the barrier over all of it.
        EXPECT_EQ(sheet->geometry(), window.rect());
        EXPECT_EQ(sheet->panel()->geometry().bottom(), window.rect().bottom());
        // A click on the panel (not on a control) is not an outside click.
        QTest::mouseClick(c.text, Qt::LeftButton);
        EXPECT_FALSE(result.isFinished());

        (chooseOn ? c.turnOn : c.cancel)->click();
        const std::optional<QVariant> value = testutil::await(result);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toBool(), chooseOn);
        EXPECT_TRUE(testutil::waitFor([&] { return sheet.isNull(); }, 2000));
    }
}

TEST_F(SheetTest, OutsideClickAndEscDismissOnlyWhenAllowed)
{
    for (bool dismissible : {true, false}) {
        for (bool byKey : {true, false}) {
            ConfirmSheet c = makeConfirm();
            SheetOptions options;
            options.dismissible = dismissible;
            QPointer<BottomSheet> sheet = new BottomSheet(&window, c.content, options);
            QFuture<std::optional<QVariant>> result = sheet->present();
            if (byKey) {
                QTest::keyClick(c.turnOn, Qt::Key_Escape);   // from the focused control
            } else {
                // The sheet covers the whole window with its panel at the bottom, so a point near
                // the top left corner lies outside the panel.
                QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
            }
            testutil::spin(10);
            SCOPED_TRACE(testing::Message() << "dismissible " << dismissible << " key " << byKey);
            if (dismissible) {
                ASSERT_TRUE(result.isFinished());
                EXPECT_FALSE(result.result().has_value());
            } else {
                EXPECT_FALSE(result.isFinished());
                sheet->dismiss();   // the caller's own close works either way
                EXPECT_FALSE(testutil::await(result).has_value());
            }
            // Waiting here also means that the next round starts without the previous sheet on the
            // window.
            EXPECT_TRUE(testutil::waitFor([&] { return sheet.isNull(); }, 2000));
        }
    }
}

TEST_F(SheetTest, WithMotionTheSheetRisesAndStillGivesItsValue)
{
    Motion::setReduced(false);
    ConfirmSheet c = makeConfirm();
    QPointer<BottomSheet> sheet = new BottomSheet(&window, c.content);
    QFuture<std::optional<QVariant>> result = sheet->present();
    // With a window height of 600 the top must be 596 or more, so at most four rows of the panel
    // are in view at the start.
    EXPECT_GT(sheet->panel()->geometry().top(), window.height() - 5);   // starts below sight
    EXPECT_TRUE(testutil::waitFor([&] {
        return sheet->panel()->geometry().bottom() == window.rect().bottom();
    }, 2000));
    c.turnOn->click();
    c.cancel->click();   // a second close while it slides away changes nothing
    // value_or turns a missing value into an invalid QVariant, which reads as false, so a lost
    // answer fails the check instead of throwing.
    EXPECT_EQ(testutil::await(result).value_or(QVariant()).toBool(), true);
    EXPECT_TRUE(testutil::waitFor([&] { return sheet.isNull(); }, 2000));
}

using MenuTest = WindowTest;

TEST_F(MenuTest, GivesTheChosenItemsValueOrNothing)
{
    // The last field of "Delete" is the enabled flag, switched off here.
    const QList<MenuItem> items{{"Edit", "edit"}, {"R&D notes", "notes"}, {"Delete", "delete", {}, false}};
    QFuture<std::optional<QVariant>> chosen = PopupMenu::open(&window, items, window.mapToGlobal(QPoint(100, 100)));
    QPointer<PopupMenu> menu = window.findChild<PopupMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    // QAction takes a single & as the mark of a shortcut letter, so the label's own & has to be
    // doubled to be shown.
    EXPECT_EQ(menu->actions().at(1)->text(), "R&&D notes");
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    menu->actions().at(1)->trigger();
    EXPECT_EQ(testutil::await(chosen).value_or(QVariant()).toString(), "notes");
    EXPECT_TRUE(testutil::waitFor([&] { return menu.isNull(); }, 2000));

    QFuture<std::optional<QVariant>> none = PopupMenu::open(&window, items, window.mapToGlobal(QPoint(100, 100)));
    // The first menu is already gone, so this lookup can only find the new one.
    menu = window.findChild<PopupMenu*>();
    ASSERT_NE(menu, nullptr);
    // Hiding without a triggered action counts as closing the menu with no choice.
    menu->hide();
    EXPECT_FALSE(testutil::await(none).has_value());
    EXPECT_TRUE(testutil::waitFor([&] { return menu.isNull(); }, 2000));
}

// On a mouse click QMenu hides before it emits triggered. A menu that reported "nothing" as soon
// as it hid would lose the choice, so the value must still win here.
TEST_F(MenuTest, AnItemChosenByTheMouseIsNotReportedAsAClose)
{
    QFuture<std::optional<QVariant>> chosen =
        PopupMenu::open(&window, {{"Logout", "Logout"}}, window.mapToGlobal(QPoint(50, 50)));
    auto* menu = window.findChild<PopupMenu*>();
    ASSERT_NE(menu, nullptr);
    // The item's rectangle is read only once the menu is shown and laid out.
    ASSERT_TRUE(testutil::waitFor([&] { return menu->isVisible(); }, 2000));
    const QRect item = menu->actionGeometry(menu->actions().first());
    QTest::mouseClick(menu, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(testutil::await(chosen).value_or(QVariant()).toString(), "Logout");
}

} // namespace
