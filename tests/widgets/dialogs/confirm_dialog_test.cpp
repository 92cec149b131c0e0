// The one confirmation dialog: what each way of closing it gives, who may dismiss it, and the two
// looks of its action.
#include "widgets/dialogs/confirm_dialog.h"

#include "platform/modal_barrier.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "theme/app_colors.h"
#include "theme/command_center_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <optional>

namespace {

// Opens the confirmation dialog over the test window, closes it in one chosen way and checks what
// the future from ConfirmDialog::ask then holds. A table drives the main test, pairing each way of
// closing with the expected result, or with none when the dialog must stay. Further tests cover a
// dialog destroyed with its page, the drawn colours of both action styles and the direction of an
// Arabic title. Dialog and future are both awaited through the event loop, so the wait must come
// before the result is read. The screenshots bypass ask: they build a card directly and paint it
// into a label.
enum class Close { Confirm, Cancel, Escape, OutsideClick, WindowClose };

// GoogleTest uses name as the test's suffix, so it must be unique in the table and hold only
// letters, digits or underscores.
struct CloseCase {
    const char* name;
    bool dismissible;
    Close how;
    std::optional<ConfirmResult> gives;  // nothing: the dialog stays open
};

// The two buttons give the same result whether or not the dialog is dismissible. Escape, a click
// outside and closing the window give Dismissed only when it is, and otherwise give nothing.
const CloseCase kCloseCases[] = {
    {"Confirm", true, Close::Confirm, ConfirmResult::Confirmed},
    {"Cancel", true, Close::Cancel, ConfirmResult::Cancelled},
    {"EscDismisses", true, Close::Escape, ConfirmResult::Dismissed},
    {"OutsideClickDismisses", true, Close::OutsideClick, ConfirmResult::Dismissed},
    {"WindowCloseDismisses", true, Close::WindowClose, ConfirmResult::Dismissed},
    {"FixedConfirm", false, Close::Confirm, ConfirmResult::Confirmed},
    {"FixedCancel", false, Close::Cancel, ConfirmResult::Cancelled},
    {"FixedEscKeepsIt", false, Close::Escape, std::nullopt},
    {"FixedOutsideClickKeepsIt", false, Close::OutsideClick, std::nullopt},
    {"FixedWindowCloseKeepsIt", false, Close::WindowClose, std::nullopt},
};

// Polls the window's descendants at any depth, so a dialog opened on a child page is found too.
// Hidden dialogs are skipped because a closed one may still await deletion. Returns null if none
// becomes visible before the wait ends.
AlertDialog* openDialog(QWidget& window)
{
    AlertDialog* found = nullptr;
    testutil::waitFor([&] {
        for (AlertDialog* d : window.findChildren<AlertDialog*>())
            if (d->isVisible()) found = d;
        return found != nullptr;
    });
    return found;
}

// Looks the button up by object name, not by its label, so changed wording does not matter. Gives
// null when no such button exists.
QAbstractButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

class ConfirmDialogClose : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

} // namespace

TEST_P(ConfirmDialogClose, GivesTheChoiceThroughItsFuture)
{
    const CloseCase c = GetParam();
    ConfirmOptions o;
    o.title = "Delete list?";
    o.message = "This permanently deletes \"VIP\". Members will not be messaged. This cannot be undone.";
    o.dismissible = c.dismissible;
    QFuture<ConfirmResult> result = ConfirmDialog::ask(&window, o);
    // The dialog is destroyed some time after it closes; the QPointer then turns null by itself,
    // where a plain pointer would dangle.
    QPointer<AlertDialog> dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    switch (c.how) {
    case Close::Confirm: button(dialog, "confirmButton")->click(); break;
    case Close::Cancel: button(dialog, "cancelButton")->click(); break;
    case Close::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
    case Close::OutsideClick: QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(5, 5)); break;
    case Close::WindowClose: dialog->close(); break;
    }
    if (c.gives) {
        // QFuture::result() blocks until there is a result, so reading it before the future has
        // finished could hang the thread that runs the dialog.
        ASSERT_TRUE(testutil::waitFor([&] { return result.isFinished(); }));
        EXPECT_EQ(result.result(), *c.gives);
        EXPECT_EQ(ConfirmDialog::confirmed(result), *c.gives == ConfirmResult::Confirmed);
        // Destruction may come later than the finished future, so it gets a wait of its own.
        EXPECT_TRUE(testutil::waitFor([&] { return dialog.isNull(); }));
        EXPECT_EQ(window.findChild<ModalBarrier*>(), nullptr);
        return;
    }
    // That nothing happens cannot be waited for, so the event loop runs briefly to let an unwanted
    // close show itself.
    testutil::spin(20);
    EXPECT_FALSE(result.isFinished());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // Asked about an unfinished future, confirmed() must answer false rather than block.
    EXPECT_FALSE(ConfirmDialog::confirmed(result));
    // A refused dismissal must leave the dialog working: Cancel still closes it and completes the
    // future.
    button(dialog, "cancelButton")->click();
    ASSERT_TRUE(testutil::waitFor([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), ConfirmResult::Cancelled);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConfirmDialogClose, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ConfirmDialogTest = WindowTest;

TEST_F(ConfirmDialogTest, ADialogGoneWithItsPageCountsAsDismissed)
{
    auto* page = new QWidget(&window);
    page->show();
    QFuture<ConfirmResult> result = ConfirmDialog::ask(page, ConfirmOptions{});
    // Makes sure the dialog was really up before its page goes; otherwise the test could pass
    // without covering that path.
    ASSERT_TRUE(openDialog(window));
    // No button or key is involved here, yet the future must still finish, or whoever awaits the
    // answer would wait forever.
    delete page;
    ASSERT_TRUE(testutil::waitFor([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), ConfirmResult::Dismissed);
}

TEST_F(ConfirmDialogTest, DrawsTheActionAsRoseTextOrAFilledRoseButtonAndTheTextsPlain)
{
    CommandCenterTheme::apply(*qApp);
    struct Case {
        ConfirmStyle style;
        QColor fill;   // at the button's corner area
        QColor label;  // the strongest pixel of its text
    };
    const Case cases[] = {
        {ConfirmStyle::RoseText, AppColors::paper, AppColors::rose},
        {ConfirmStyle::FilledButton, AppColors::rose, Qt::white},
    };
    for (const Case& c : cases) {
        ConfirmOptions o;
        // The tags must reach the screen as typed, so the label checks below ask for plain text
        // and the unchanged title.
        o.title = "<b>Disconnect</b> Instagram";
        o.message = "Disconnect @shop? Its inbox stops syncing.";
        o.confirmLabel = "Disconnect";
        o.confirmStyle = c.style;
        QFuture<ConfirmResult> result = ConfirmDialog::ask(&window, o);
        AlertDialog* dialog = openDialog(window);
        ASSERT_TRUE(dialog);
        for (QLabel* label : dialog->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog->findChild<QLabel*>("alertTitle")->text(), o.title);

        const QImage picture = dialog->grab().toImage();
        QAbstractButton* confirm = button(dialog, "confirmButton");
        QAbstractButton* cancel = button(dialog, "cancelButton");
        ASSERT_TRUE(confirm && cancel);
        EXPECT_EQ(confirm->text(), "Disconnect");
        // The button's place in the dialog's coordinates, which are also those of the grabbed
        // picture.
        const QRect at(confirm->mapTo(dialog, QPoint(0, 0)), confirm->size());
        EXPECT_LT(testutil::colourDistance(picture.pixelColor(at.left() + 4, at.center().y()), c.fill), 30)
            << "the action's box";
        // The box colour as actually drawn is the reference for finding the label's strongest
        // pixel. The search area is inset by 8 and 4 pixels to keep the button's edges out of it.
        const QColor box = picture.pixelColor(at.left() + 4, at.center().y());
        EXPECT_LT(testutil::colourDistance(testutil::strongestIn(picture, at.adjusted(8, 4, -8, -4), box), c.label), 60)
            << "the action's label";
        // The cancel is a muted text, never a filled box.
        const QRect cancelAt(cancel->mapTo(dialog, QPoint(0, 0)), cancel->size());
        EXPECT_LT(testutil::colourDistance(picture.pixelColor(cancelAt.left() + 3, cancelAt.center().y()), AppColors::paper), 30);
        EXPECT_LT(testutil::colourDistance(testutil::strongestIn(picture, cancelAt.adjusted(8, 4, -8, -4), AppColors::paper),
                                           AppColors::inkSoft), 60);
        // The card: paper inside, cut round at the corners.
        EXPECT_LT(testutil::colourDistance(picture.pixelColor(dialog->width() / 2, 8), AppColors::paper), 8);
        EXPECT_FALSE(dialog->mask().contains(QPoint(0, 0)));
        // Each round must close its dialog, or the next openDialog could pick up this one.
        cancel->click();
        ASSERT_TRUE(testutil::waitFor([&] { return result.isFinished(); }));
    }
}

TEST_F(ConfirmDialogTest, AnArabicTitleReadsRightToLeft)
{
    ConfirmOptions o;
    o.title = QString::fromUtf8("حذف القائمة؟");
    o.message = QString::fromUtf8("لا يمكن التراجع عن هذا.");
    ConfirmDialog::ask(&window, o);
    AlertDialog* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    // Options left at their defaults come out left to right, so the direction above follows from
    // this dialog's Arabic texts.
    EXPECT_EQ(ConfirmDialog::alertOptions(ConfirmOptions{}).direction, Qt::LeftToRight);
    button(dialog, "cancelButton")->click();
}

namespace {
// A dialog's card on the page, for people to look at.
QWidget* dialogShot(const AlertOptions& o)
{
    auto* page = new QWidget;
    auto* dialog = new AlertDialog(page, o);
    auto* card = new QLabel(page);
    // grab() renders the dialog into a pixmap without showing it, so the label keeps the picture
    // after the dialog is gone.
    card->setPixmap(dialog->grab());
    card->move(30, 30);
    dialog->deleteLater();
    return page;
}
QWidget* dialogShot(const ConfirmOptions& o) { return dialogShot(ConfirmDialog::alertOptions(o)); }
} // namespace

CC_SCREENSHOT(LoginFailureAlert, 400, 200)
{
    AlertOptions o;
    o.title = "Morvik";
    o.message = "Invalid Instance Details or Instance Expired";
    o.buttons = {AlertButton("OK", true)};
    return dialogShot(o);
}

// Leaves the label, style and radius at their defaults, unlike the filled shot below, which sets
// all three.
CC_SCREENSHOT(ConfirmDialogRoseText, 440, 260)
{
    ConfirmOptions o;
    o.title = "Delete this item?";
    o.message = "\"Opening hours\" will be removed from your knowledge base. This cannot be undone.";
    return dialogShot(o);
}

CC_SCREENSHOT(ConfirmDialogFilled, 440, 260)
{
    ConfirmOptions o;
    o.title = "Disconnect Instagram";
    o.message = "Disconnect @cyra.shop? Its inbox stops syncing and the stored session is wiped. Your message history is kept. "
                "You can reconnect later.";
    o.confirmLabel = "Disconnect";
    o.confirmStyle = ConfirmStyle::FilledButton;
    o.radius = 16;
    return dialogShot(o);
}
