// The attachment picker with scripted platform pickers: the maximum, the extension filter, the
// caption dialogs and a pick that outlives its screen.
#include "pages/v2/media_attachment_picker.h"
#include "pages/v2/media_attachment_thumbnails.h"
#include "pages/v2/safe_image_view.h"

#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/qt_printers.h"
#include "support/test_window.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A test scripts the results of the fake pickers, opens the sheet through choose() and taps a
// source. The effects are then read from the controller's list and from the dialogs and snack bar
// in the window, which are looked up by object name. Most of the scripted paths name no file on
// disk, since only their names matter.
class PickerTest : public WindowTest {
protected:
    ScopedFakePickers fake;
    // A QPointer turns null when its object is deleted, which lets tests delete the host and then
    // check what went with it.
    QPointer<QWidget> host = new QWidget(&window);
    // The host is the controller's parent, so deleting the host deletes the controller too. It
    // must be declared after the host because its initializer uses it.
    QPointer<MediaAttachmentController> controller =
        new MediaAttachmentController([](const MediaAttachmentList&) {}, host);

    void SetUp() override
    {
        WindowTest::SetUp();
        host->resize(800, 600);
        host->show();
    }

    // Fills the controller directly, past the picker, so no dialog or snack bar appears before the
    // step under test. The names run from held0.pdf upwards.
    void hold(int n)
    {
        QList<MediaAttachment> held;
        for (int i = 0; i < n; ++i)
            held << MediaAttachment::make(QStringLiteral("/tmp/held%1.pdf").arg(i), "pdf");
        testutil::await(controller->addAttachments(held));
    }

    // Opens the "Add media" sheet and taps one of its rows.
    void choose(const std::shared_ptr<MediaAttachmentPicker>& picker, const QString& row)
    {
        // The sheet opens only later, hence the wait for a visible row. An ASSERT in a helper
        // leaves just the helper, so after a failure here the test itself goes on.
        picker->showAttachmentOptions();
        QAbstractButton* option = nullptr;
        ASSERT_TRUE(testutil::waitFor([&] {
            option = window.findChild<QAbstractButton*>("option:" + row);
            return option && option->isVisible();
        }, 2000));
        option->click();
    }

    // Looks at visible dialogs only, since one that has been closed can remain a child of the
    // window until its deletion is processed.
    ModalDialog* dialog(const char* name)
    {
        for (auto* d : window.findChildren<ModalDialog*>(name))
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Returns null after two seconds without a match, so callers assert on the result before using
    // it.
    ModalDialog* waitDialog(const char* name = "captionDialog")
    {
        ModalDialog* d = nullptr;
        testutil::waitFor([&] { return (d = dialog(name)) != nullptr; }, 2000);
        return d;
    }
    // An empty string stands for no snack bar, so comparing with "" checks that no message is
    // showing.
    QString snack()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // The text goes in exactly as given, spaces included, so that trimming can be seen in the
    // stored caption. The button is found by its visible label, and a label that matches nothing
    // fails the test.
    void answer(ModalDialog* d, const QString& text, const QString& button)
    {
        ASSERT_TRUE(d);
        d->findChild<QPlainTextEdit*>("captionField")->setPlainText(text);
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == button) {
                // The click can close the dialog, so the loop must not go on to its other buttons.
                // Processing events lets the effects of the click arrive before the caller checks
                // them.
                b->click();
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no button " << button.toStdString();
    }
    QStringList captions()
    {
        QStringList out;
        for (const auto& a : controller->attachments()) out << a->caption;
        return out;
    }
    // Joins name and kind, as in "a.jpg:image", so one comparison covers membership, order and
    // classification.
    QStringList names()
    {
        QStringList out;
        for (const auto& a : controller->attachments()) out << a->name + ":" + a->type;
        return out;
    }
    // Used where nothing is expected to appear and there is no condition to wait for. Deferred
    // deletions are normally left to the event loop, so they are delivered by type here; otherwise
    // a closed dialog or sheet could still be found.
    void settle()
    {
        testutil::spin(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(PickerTest, GalleryOverTheMaximumKeepsTheFirstAndAsksOneCaptionForAll)
{
    // One record held and a maximum of three leave room for two of the four pictures, so a.jpg and
    // b.gif stay while c.png and d.png are dropped. The snack bar counts the two added, the dialog
    // all three now held.
    hold(1);
    fake.pickers.results = {FakePickers::files({"/p/a.jpg", "/p/b.gif", "/p/c.png", "/p/d.png"})};
    choose(MediaAttachmentPicker::create(host, controller, 3), "Gallery");
    ModalDialog* d = waitDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(fake.pickers.calls.first().operation, "pickGalleryImages");
    EXPECT_EQ(names(), (QStringList{"held0.pdf:pdf", "a.jpg:image", "b.gif:image"}));
    EXPECT_EQ(snack(), "Added 2 images (maximum reached)");
    EXPECT_EQ(d->findChild<QLabel*>("captionTitle")->text(), "Add Caption to 3 Images");
    EXPECT_EQ(d->findChild<QLabel*>("countBox")->text(), "3 images selected");
    EXPECT_EQ(d->findChild<QPlainTextEdit*>("captionField")->placeholderText(), "Add a caption to all images...");
    answer(d, "  Summer sale  ", "APPLY TO ALL");
    // Those held before this pick, of another kind, included.
    EXPECT_EQ(captions(), (QStringList{"Summer sale", "Summer sale", "Summer sale"}));
}

TEST_F(PickerTest, DocumentsOverTheMaximumThenOneCaption)
{
    // Two held records leave one place, which goes to the first file. A single new file gets the
    // single-caption dialog although three are held, and SAVE changes only that record. The
    // message uses the plural even for one.
    hold(2);
    fake.pickers.results = {FakePickers::files({"/docs/Report.PDF", "/docs/notes.txt"})};
    choose(MediaAttachmentPicker::create(host, controller, 3), "Document");
    ModalDialog* d = waitDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(names().last(), "Report.PDF:pdf");
    EXPECT_EQ(controller->count(), 3);
    EXPECT_EQ(snack(), "Added 1 files (maximum reached)");
    EXPECT_EQ(d->findChild<QLabel*>("captionTitle")->text(), "Add Caption");
    ASSERT_TRUE(d->findChild<QWidget*>("filePreview"));
    EXPECT_EQ(d->findChild<QLabel*>("fileExtension")->text(), "PDF");
    answer(d, "  Q3 numbers \n", "SAVE");
    EXPECT_EQ(captions(), (QStringList{"", "", "Q3 numbers"}));
}

TEST_F(PickerTest, TheMaximumAlreadyReached)
{
    hold(3);
    for (const QString row : {"Gallery", "Document", "Camera"}) {
        SCOPED_TRACE(row.toStdString());
        // A file is scripted on each turn, so the unchanged count is due to the maximum and not to
        // a cancelled pick.
        fake.pickers.results = {FakePickers::files({"/p/x.png"})};
        choose(MediaAttachmentPicker::create(host, controller, 3), row);
        ASSERT_TRUE(testutil::waitFor([&] { return !snack().isEmpty(); }, 2000));
        EXPECT_EQ(snack(), "Maximum 3 attachments allowed");
        EXPECT_EQ(controller->count(), 3);
        EXPECT_FALSE(dialog("captionDialog"));
        // A bar left standing would satisfy the next turn's wait at once, before the new pick had
        // reported anything.
        OverlayHost::of(&window)->hideCurrentSnackBar();
    }
    // The camera took its photo before the check.
    EXPECT_EQ(fake.pickers.calls.last().operation, "pickImage");
    EXPECT_EQ(fake.pickers.calls.last().source, ImageSource::Camera);
    EXPECT_EQ(fake.pickers.calls.last().quality, 100);
}

TEST_F(PickerTest, UpToTheMaximumOrWithoutOneEverythingIsAdded)
{
    // One held plus two picked is exactly the maximum of three, so nothing is dropped and no
    // message appears.
    hold(1);
    fake.pickers.results = {FakePickers::files({"/p/a.png", "/p/b.png"})};
    choose(MediaAttachmentPicker::create(host, controller, 3), "Gallery");
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(controller->count(), 3);
    EXPECT_EQ(snack(), "");
    // Closes this dialog so that the wait further down can only find the one for the next pick.
    dialog("captionDialog")->reject();

    fake.pickers.results = {FakePickers::files({"/d/1.mp4", "/d/2.mp3", "/d/3.docx", "/d/4.xlsx", "/d/5.pptx"})};
    // A maximum of 0 means no limit: the three records already held and five new files make eight.
    choose(MediaAttachmentPicker::create(host, controller, 0), "Document");
    ASSERT_TRUE(testutil::waitFor([&] { return controller->count() == 8; }, 2000));
    // Skips the three earlier records, leaving the five new ones in the order they were picked.
    EXPECT_EQ(names().mid(3), (QStringList{"1.mp4:video", "2.mp3:audio", "3.docx:word", "4.xlsx:excel",
                                           "5.pptx:powerpoint"}));
    // Two or more files: the multi-caption title still says Images.
    ModalDialog* d = waitDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>("captionTitle")->text(), "Add Caption to 8 Images");
    answer(d, "   ", "APPLY TO ALL");  // empty: every caption kept
    EXPECT_EQ(captions(), QStringList(8, ""));
    EXPECT_EQ(snack(), "");
}

TEST_F(PickerTest, CancelClosesTheLoadingDialogAndNothingElse)
{
    // While held, the pick stays unfinished, so the loading dialog stands still long enough to be
    // examined.
    fake.pickers.hold = true;
    choose(MediaAttachmentPicker::create(host, controller), "Gallery");
    ASSERT_TRUE(waitDialog("loadingDialog"));
    EXPECT_TRUE(dialog("loadingDialog")->findChild<QLabel*>()->text() == "Loading...");
    // A tap outside must not close the loading dialog; it goes away when the pick ends.
    EXPECT_FALSE(dialog("loadingDialog")->isDismissible());
    fake.pickers.release();  // no result left: cancelled
    settle();
    EXPECT_FALSE(dialog("loadingDialog"));
    EXPECT_FALSE(dialog("captionDialog"));
    EXPECT_EQ(snack(), "");
    EXPECT_EQ(controller->count(), 0);
}

TEST_F(PickerTest, TheExtensionFilterIsOfferedAndCheckedAgainAfterTheDialog)
{
    const QStringList photos = {"jpg", "jpeg", "png", "webp"};
    // The extension is compared without regard to case, so shot.PNG passes. anim.gif is dropped
    // along with the .exe because gif is not in the list, although it is a picture.
    fake.pickers.results = {FakePickers::files({"/p/shot.PNG", "/p/tool.exe", "/p/anim.gif"})};
    choose(MediaAttachmentPicker::create(host, controller, 5, photos), "Document");
    ModalDialog* d = waitDialog();
    ASSERT_TRUE(d);
    // The same list is handed to the platform dialog, which can still return other files, hence
    // the second check on what comes back.
    EXPECT_EQ(fake.pickers.calls.first().extensions, photos);
    EXPECT_EQ(names(), (QStringList{"shot.PNG:image"}));
    // A photo picked as a document gets the image preview.
    EXPECT_TRUE(d->findChild<QWidget*>("imagePreview"));
    // Dismissing the caption dialog keeps the attachment, which is why the count below is 1.
    d->reject();

    // Only typed-past files: nothing chosen, no message.
    fake.pickers.results = {FakePickers::files({"/p/tool.exe"})};
    choose(MediaAttachmentPicker::create(host, controller, 5, photos), "Document");
    settle();
    EXPECT_EQ(controller->count(), 1);
    EXPECT_EQ(snack(), "");

    // The gallery ignores the filter: a GIF is an image.
    fake.pickers.results = {FakePickers::files({"/p/anim.gif"})};
    choose(MediaAttachmentPicker::create(host, controller, 5, photos), "Gallery");
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(names().last(), "anim.gif:image");
}

TEST_F(PickerTest, PicturesBeyondTheLimitAreRefusedWithTheirSize)
{
    QTemporaryDir dir;
    // 8,000 × 6,300 is 50.4 million pixels (one bit each: a small file).
    QImage big(8000, 6300, QImage::Format_Mono);
    // A new QImage holds undefined pixels. A uniform fill makes the result predictable and lets
    // PNG compress it well.
    big.fill(0);
    const QString huge = dir.filePath("huge.png");
    ASSERT_TRUE(big.save(huge, "PNG"));
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString fine = dir.filePath("fine.png");
    ASSERT_TRUE(small.save(fine, "PNG"));
    const int decodedBefore = MediaThumbnails::instance().decodes();

    // Each call makes a new picker and sets the limit before it is used. The pick further down
    // that takes the huge file creates its picker without this step.
    auto limited = [&] {
        auto picker = MediaAttachmentPicker::create(host, controller, 5);
        picker->refuseImagesAbove(MediaThumbnails::kMaxPixels);
        return picker;
    };
    fake.pickers.results = {FakePickers::files({huge})};
    choose(limited(), "Gallery");
    ASSERT_TRUE(testutil::waitFor([&] { return !snack().isEmpty(); }, 2000));
    EXPECT_EQ(snack(), "“huge.png” is too large (8,000 × 6,300 pixels). Photos can have at most 50 million pixels.");
    EXPECT_EQ(controller->count(), 0);

    // The others of the pick get through; a pick without a limit takes anything.
    OverlayHost::of(&window)->hideCurrentSnackBar();
    // The refusal applies per file: with both in one pick, fine.png is still added and gets the
    // single-caption dialog.
    fake.pickers.results = {FakePickers::files({fine, huge})};
    choose(limited(), "Gallery");
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(names(), QStringList{"fine.png:image"});
    answer(dialog("captionDialog"), QString(), "SAVE");
    settle();
    // Read once the dialog for fine.png has closed and events have settled, so that the comparison
    // below concerns the huge picture alone.
    const int decoded = MediaThumbnails::instance().decodes();
    fake.pickers.results = {FakePickers::files({huge})};
    choose(MediaAttachmentPicker::create(host, controller, 5), "Gallery");
    ASSERT_TRUE(testutil::waitFor([&] { return controller->count() == 2; }, 2000));
    // Its caption preview shows it cannot be drawn, without decoding it.
    ModalDialog* caption = waitDialog();
    ASSERT_TRUE(caption);
    auto* preview = caption->findChild<SafeImageView*>("imagePreview");
    ASSERT_TRUE(preview);
    // The preview judges the file some time after the dialog opens, so its state means nothing
    // until it has left Checking.
    ASSERT_TRUE(testutil::waitFor([&] { return preview->state() != SafeImageView::State::Checking; }, 2000));
    EXPECT_EQ(preview->state(), SafeImageView::State::Undecodable);
    // An unchanged counter shows that the picture was turned down without being decoded.
    EXPECT_EQ(MediaThumbnails::instance().decodes(), decoded);
    EXPECT_GE(decoded, decodedBefore);
}

TEST_F(PickerTest, PickerFailuresReportWithTheSourcesPrefix)
{
    // One row per source: the sheet row to tap, the failure the fake returns and the full text
    // expected in the snack bar.
    struct Case {
        QString row;
        PickResult result;
        QString message;
    };
    // The prefix depends on the source and the picker's own message follows unchanged. The markup
    // in the last case must come through as literal characters.
    const QList<Case> cases = {
        {"Camera", FakePickers::failure(FileDialogPickers::kNoCamera, true), "Error capturing image: " + FileDialogPickers::kNoCamera},
        {"Gallery", FakePickers::failure("disk gone"), "Error selecting images: disk gone"},
        {"Document", FakePickers::failure("<b>denied</b>"), "Error selecting files: <b>denied</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        fake.pickers.results = {c.result};
        choose(MediaAttachmentPicker::create(host, controller), c.row);
        ASSERT_TRUE(testutil::waitFor([&] { return !snack().isEmpty(); }, 2000));
        EXPECT_EQ(snack(), c.message);
        // The loading dialog must already be gone when the message shows, or it would keep
        // covering the screen after a failure.
        EXPECT_FALSE(dialog("loadingDialog"));
        EXPECT_EQ(controller->count(), 0);
        OverlayHost::of(&window)->hideCurrentSnackBar();
    }
}

TEST_F(PickerTest, SingleCaptionDialogSaveClearsCancelAndOutsideKeep)
{
    fake.pickers.results = {FakePickers::files({"/p/one.jpg"})};
    choose(MediaAttachmentPicker::create(host, controller), "Camera");
    ModalDialog* d = waitDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<QWidget*>("imagePreview"));
    EXPECT_EQ(d->findChild<QPlainTextEdit*>("captionField")->placeholderText(), "Add a caption...");
    answer(d, "first", "SAVE");
    EXPECT_EQ(captions(), (QStringList{"first"}));

    auto picker = MediaAttachmentPicker::create(host, controller);
    // Opens the dialog directly for a record already in the controller, by its index, with no new
    // pick.
    picker->_showSingleImageCaptionDialog(0);
    d = waitDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QPlainTextEdit*>("captionField")->toPlainText(), "first");  // the current caption
    // The typed text is discarded: only SAVE writes to the record.
    answer(d, "changed", "CANCEL");
    EXPECT_EQ(captions(), (QStringList{"first"}));

    picker->_showSingleImageCaptionDialog(0);
    d = waitDialog();
    ASSERT_TRUE(d);
    // The text is set without answer(), which would also press a button; here the dialog has to be
    // left by way of its barrier.
    d->findChild<QPlainTextEdit*>("captionField")->setPlainText("changed");
    ASSERT_TRUE(d->barrier());
    // Emitting the barrier's signal stands in for a real mouse press outside the dialog.
    emit d->barrier()->outsideClicked();  // a tap outside
    settle();
    EXPECT_EQ(captions(), (QStringList{"first"}));

    picker->_showSingleImageCaptionDialog(0);
    // An empty text saved here clears the caption, unlike in the dialog for several files, where a
    // blank text leaves the captions as they were.
    answer(waitDialog(), "", "SAVE");
    EXPECT_EQ(captions(), (QStringList{""}));

    // With one record held, index 1 is the first past the end.
    picker->_showSingleImageCaptionDialog(1);  // out of range: nothing opens
    settle();
    EXPECT_FALSE(dialog("captionDialog"));
}

TEST_F(PickerTest, APickThatFinishesAfterItsScreenClosedIsDropped)
{
    fake.pickers.hold = true;
    // The scripted result is a real file rather than a cancel, so the late pick does have
    // something to deliver and must drop it.
    fake.pickers.results = {FakePickers::files({"/p/late.png"})};
    choose(MediaAttachmentPicker::create(host, controller), "Gallery");
    ASSERT_TRUE(waitDialog("loadingDialog"));
    delete host;  // the screen closes, and its controller with it
    EXPECT_TRUE(controller.isNull());
    // Released only after the host and controller are gone, so the result arrives with no list to
    // add to and no screen to report on.
    fake.pickers.release();
    settle();
    EXPECT_FALSE(dialog("loadingDialog"));
    EXPECT_FALSE(dialog("captionDialog"));
    EXPECT_EQ(snack(), "");
}

TEST_F(PickerTest, TheSheetOffersTheThreeSourcesAndClosesWithoutPicking)
{
    auto picker = MediaAttachmentPicker::create(host, controller);
    // Called directly instead of through choose(), because no row is to be tapped.
    picker->showAttachmentOptions();
    BottomSheet* sheet = nullptr;
    ASSERT_TRUE(testutil::waitFor([&] { return (sheet = window.findChild<BottomSheet*>()) != nullptr; }, 2000));
    QStringList rows;
    // The name prefix leaves out the sheet's other buttons, such as the one that closes it.
    for (auto* b : sheet->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith("option:")) rows << b->accessibleName();
    EXPECT_EQ(rows, (QStringList{"Camera", "Gallery", "Document"}));
    sheet->findChild<QAbstractButton*>("closeSheet")->click();
    // The first sheet has to be fully deleted here, since the last check of this test searches the
    // whole window and would find it.
    settle();
    EXPECT_TRUE(fake.pickers.calls.isEmpty());

    // A host gone before the sheet's turn: no sheet.
    auto late = MediaAttachmentPicker::create(host, controller);
    late->showAttachmentOptions();
    // The call above returns before the sheet is built, so the host disappears between the request
    // and its turn.
    delete host;
    settle();
    // The window outlives its child host, so it can still be searched.
    EXPECT_FALSE(window.findChild<BottomSheet*>());
}
