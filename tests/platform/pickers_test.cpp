// The pickers seen by screens (the scripted fake, the desktop's camera) and the page opener's
// address check.
#include "platform/page_opener.h"
#include "platform/pickers.h"
#include "support/await.h"
#include "support/fake_page_opener.h"
#include "support/fake_pickers.h"

#include <QApplication>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

// Picks of files, camera and gallery draw on one shared `results` script in call order, while
// saves draw on `savePaths`. With two results and one save path scripted, the third pick and the
// second save find nothing left and come back as cancelled.
TEST(FakePickersTest, AnswersAsScriptedAndRecordsEveryRequest)
{
    ScopedFakePickers fake;
    // While `fake` is in scope, `Pickers::instance()` returns its pickers, so the calls below take
    // the same path as a screen's.
    EXPECT_EQ(&Pickers::instance(), &fake.pickers);
    fake.pickers.results = {FakePickers::files({"/tmp/a.pdf", "/tmp/b.docx"}),
                            FakePickers::failure(FileDialogPickers::kNoCamera, true)};
    fake.pickers.savePaths = {QStringLiteral("/tmp/Contacts_20240101_120000.csv")};

    const PickResult docs = testutil::await(Pickers::instance().pickFiles({"pdf", "docx"}));
    ASSERT_EQ(docs.files.size(), 2);
    EXPECT_EQ(docs.files[1].name, "b.docx");
    EXPECT_EQ(docs.files[1].path, "/tmp/b.docx");
    EXPECT_FALSE(docs.failed());

    const PickResult camera = testutil::await(Pickers::instance().pickImage(ImageSource::Camera, 85));
    EXPECT_TRUE(camera.failed());
    EXPECT_TRUE(camera.unavailable);
    EXPECT_TRUE(camera.files.isEmpty());

    // Running out of script counts as a cancel, not a failure, so a test that scripts too little
    // sees a user who closed the picker.
    const PickResult nothingLeft = testutil::await(Pickers::instance().pickGalleryImages());
    EXPECT_TRUE(nothingLeft.cancelled());

    EXPECT_EQ(testutil::await(Pickers::instance().saveFile("Contacts_x.csv", {"csv"})),
              std::optional<QString>("/tmp/Contacts_20240101_120000.csv"));
    EXPECT_EQ(testutil::await(Pickers::instance().saveFile("again.csv", {"csv"})), std::nullopt);

    // Requests answered by a cancel are recorded too, so index 3 is the first save, after the
    // three picks.
    ASSERT_EQ(fake.pickers.calls.size(), 5);
    EXPECT_EQ(fake.pickers.calls[0].operation, "pickFiles");
    EXPECT_EQ(fake.pickers.calls[0].extensions, (QStringList{"pdf", "docx"}));
    EXPECT_EQ(fake.pickers.calls[1].operation, "pickImage");
    EXPECT_EQ(fake.pickers.calls[1].source, ImageSource::Camera);
    EXPECT_EQ(fake.pickers.calls[1].quality, 85);
    EXPECT_EQ(fake.pickers.calls[3].suggestedName, "Contacts_x.csv");
}

// With `hold` set, a request returns an unfinished future, and `release()` answers what is pending
// and returns how many that was: here one pick and one save.
TEST(FakePickersTest, HeldRequestsWaitForTheTest)
{
    ScopedFakePickers fake;
    fake.pickers.hold = true;
    fake.pickers.results = {FakePickers::files({"/tmp/photo.jpg"})};
    QFuture<PickResult> pick = Pickers::instance().pickImage(ImageSource::Gallery, 85);
    QFuture<std::optional<QString>> save = Pickers::instance().saveFile("r.csv", {"csv"});
    // Lets the event loop run, so an answer that was merely queued would arrive and fail the
    // checks below.
    testutil::spin(10);
    EXPECT_FALSE(pick.isFinished());
    EXPECT_FALSE(save.isFinished());
    EXPECT_EQ(fake.pickers.release(), 2);
    EXPECT_EQ(testutil::await(pick).files.value(0).name, "photo.jpg");
    // No save path was scripted, so the released save ends as a cancel.
    EXPECT_EQ(testutil::await(save), std::nullopt);
}

TEST(FileDialogPickersTest, TheDesktopHasNoCameraAndSaysSoWithoutADialog)
{
    EXPECT_EQ(dynamic_cast<FileDialogPickers*>(&Pickers::instance()) != nullptr, true);
    FileDialogPickers dialogs;
    QFuture<PickResult> camera = dialogs.pickImage(ImageSource::Camera, 100);
    // Checked before `result()`, which would block on an unfinished future. No events run in
    // between, so the answer has to be ready when `pickImage` returns.
    ASSERT_TRUE(camera.isFinished());
    EXPECT_TRUE(camera.result().unavailable);
    EXPECT_EQ(camera.result().error, FileDialogPickers::kNoCamera);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QFileDialog*>(w), nullptr);
}

TEST(FileDialogPickersTest, BuildsTheDialogFilterFromTheExtensions)
{
    // No extensions give an empty filter, not one with empty brackets.
    EXPECT_EQ(FileDialogPickers::nameFilter("Files", {}), "");
    EXPECT_EQ(FileDialogPickers::nameFilter("Files", {"csv"}), "Files (*.csv)");
    // A leading dot is dropped, so ".png" does not become "*..png", and an empty entry is skipped.
    EXPECT_EQ(FileDialogPickers::nameFilter("Images", {"jpg", ".png", ""}), "Images (*.jpg *.png)");
}

TEST(PageOpenerTest, OpensOnlyWebAddressesWithAHost)
{
    ScopedFakePageOpener fake;
    const struct {
        const char* url;
        // Both the expected return value and whether the address reaches the opener.
        bool opened;
    } cases[] = {
        {"https://example.test/index-en.html#faq", true},
        {"http://127.0.0.1:8787/site/privacy-en.html", true},
        {"HTTPS://EXAMPLE.TEST/terms-conditions-en.html", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.test", false},
        {"ftp://example.test/file", false},
        {"https://", false},
        {"index-en.html#work", false},
        {"", false},
    };
    // Running total of accepted addresses: it reaches 3 after the first three cases and must stay
    // there through the seven refused ones.
    int expectedOpened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PageOpener::instance().openInBrowser(QUrl(QString::fromUtf8(c.url))), c.opened);
        if (c.opened) ++expectedOpened;
        // Compared after each case, so a refused address that was still handed to the opener fails
        // under its own trace.
        EXPECT_EQ(fake.opener.opened.size(), expectedOpened);
    }
    // An address that passes the check still returns false when the opener reports failure, so
    // callers can't read false as a bad address only.
    fake.opener.succeed = false;   // the desktop could not open it
    EXPECT_FALSE(PageOpener::instance().openInBrowser(QUrl("https://example.test/")));
}

} // namespace
