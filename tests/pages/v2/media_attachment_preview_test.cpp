// The preview strip's tiles, removal and caption band; the safe image view with a missing, a
// corrupt and a good file.
#include "pages/v2/media_attachment_preview.h"

#include "pages/v2/media_attachment_button.h"
#include "pages/v2/safe_image_view.h"
#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/qt_printers.h"
#include "support/test_window.h"
#include "theme/app_colors.h"
#include "widgets/text_block.h"

#include <QAbstractButton>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the preview strip against a controller shared by strip, attachment button and tests, then
// checks the image view by itself. Attachments enter through the controller, whose callback
// refreshes the strip; a tap on a badge, on Clear all or in the caption dialog changes the
// controller and comes back as new tiles. Refreshes, deletions and image checks finish in later
// turns of the event loop, so the tests deliver posted events or wait before they read the result.
// Files are written to a temporary folder that goes with the fixture.
class StripTest : public WindowTest {
protected:
    QTemporaryDir dir;
    // The callback names a strip that is constructed only after the controller, so it must not run
    // before the fixture is complete. The controller has to stay first, because the strip takes
    // its address.
    MediaAttachmentController controller{[this](const MediaAttachmentList&) { strip.refresh(); }};
    MediaAttachmentPreview strip{&controller, 120, &window};

    // Writes a plain 40 by 30 picture and returns its full path. PNG is lossless, so a test can
    // compare a drawn pixel with the exact colour. A failed save is reported with EXPECT, since
    // ASSERT cannot be used in a function that returns a value.
    QString image(const QString& name, QColor color, const char* format = "PNG")
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, format)) << name.toStdString();
        return path;
    }
    void add(const QList<MediaAttachment>& list)
    {
        testutil::await(controller.addAttachments(list));
        QCoreApplication::sendPostedEvents();  // the owner's callback refreshes the strip
    }
    // Lets pending work run for 30 ms, then delivers deferred deletions by name:
    // sendPostedEvents() without that type leaves deleteLater() objects alive when no event loop
    // is running.
    void settle()
    {
        testutil::spin(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString header() { return strip.findChild<QLabel*>("selectedCount")->text(); }
};

// Gives the check up to two seconds. On a timeout it returns Checking, so the caller's comparison
// fails with the state in the message.
SafeImageView::State settled(SafeImageView& view)
{
    testutil::waitFor([&] { return view.state() != SafeImageView::State::Checking; }, 2000);
    return view.state();
}

} // namespace

TEST_F(StripTest, EmptyTakesNoSpaceAndClearAllEmptiesInOneStep)
{
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(strip.height(), 0);
    add({MediaAttachment::make("/x/a.pdf", "pdf"), MediaAttachment::make("/x/b.bin", "document"),
         MediaAttachment::make(image("c.png", Qt::red), "image")});
    EXPECT_FALSE(strip.isHidden());
    EXPECT_EQ(strip.height(), 120);
    EXPECT_EQ(header(), "Selected Media (3)");
    ASSERT_EQ(strip.tiles().size(), 3);

    int notified = 0;
    QObject::connect(&controller, &MediaAttachmentController::changed, [&] { ++notified; });
    strip.findChild<QAbstractButton*>("clearAll")->click();
    // One signal for three attachments shows that the list is emptied at once and not item by
    // item.
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(controller.hasAttachments());
    // The controller is empty as soon as click() returns; the strip follows when its posted
    // refresh is delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(strip.height(), 0);
}

TEST_F(StripTest, FileTilesShowTheKindsIconAndName)
{
    add({MediaAttachment::make("/x/Quarterly report.pdf", "pdf"), MediaAttachment::make("/x/data.xyz", "document")});
    const auto tiles = strip.tiles();
    auto* pdfIcon = tiles[0]->findChild<QLabel*>("kindIcon");
    EXPECT_EQ(pdfIcon->text(), Icons::text(Icon::pdfDocument));
    // fromRgba() keeps the alpha of the value, here FF for opaque, where the QColor constructor
    // taking a QRgb would ignore it.
    EXPECT_EQ(pdfIcon->property("kindColor").value<QColor>(), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(tiles[0]->findChild<TextBlock*>("tileName")->text(), "Quarterly report.pdf");
    auto* other = tiles[1]->findChild<QLabel*>("kindIcon");
    EXPECT_EQ(other->text(), Icons::text(Icon::file));
    EXPECT_EQ(other->property("kindColor").value<QColor>(), QColor::fromRgba(0xFF616161));
}

TEST_F(StripTest, RemovingTheMiddleTileKeepsTheOrderAndReusedTilesCheckTheirNewPath)
{
    const QString red = image("red.png", Qt::red), green = image("green.png", Qt::green), blue = image("blue.png", Qt::blue);
    add({MediaAttachment::make(red, "image"), MediaAttachment::make(green, "image"), MediaAttachment::make(blue, "image")});
    // Each picture is settled before the removal, so the tile at index 1 has a finished result for
    // green that it must not carry over to blue.
    for (auto* tile : strip.tiles()) {
        auto* view = qobject_cast<SafeImageView*>(tile->content());
        ASSERT_TRUE(view);
        EXPECT_EQ(settled(*view), SafeImageView::State::Shown);
    }
    // The badge takes the tap: the tile opens no caption dialog.
    QTest::mouseClick(strip.tiles()[1]->removeBadge(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(window.findChild<ModalDialog*>("captionDialog"));
    ASSERT_EQ(controller.count(), 2);
    // Blue moves from index 2 to index 1, and the tile there must report the new index and path.
    EXPECT_EQ(controller.attachments()[1]->path, blue);
    ASSERT_EQ(strip.tiles().size(), 2);
    EXPECT_EQ(strip.tiles()[1]->index(), 1);
    auto* reused = qobject_cast<SafeImageView*>(strip.tiles()[1]->content());
    EXPECT_EQ(reused->path(), blue);
    EXPECT_EQ(settled(*reused), SafeImageView::State::Shown);
    // The state alone could be left over from green; the pixel proves that the blue file is the
    // one drawn.
    EXPECT_EQ(reused->grab().toImage().pixelColor(40, 40), QColor(Qt::blue));
    EXPECT_EQ(header(), "Selected Media (2)");
}

TEST_F(StripTest, CaptionBandAppearsOnceACaptionIsSetAndATapOpensItsDialog)
{
    ScopedFakePickers fake;
    add({MediaAttachment::make("/x/a.pdf", "pdf"), MediaAttachment::make(image("p.png", Qt::red), "image")});
    EXPECT_TRUE(strip.tiles()[0]->captionBand()->isHidden());

    QTest::mouseClick(strip.tiles()[0], Qt::LeftButton, {}, QPoint(20, 60));
    ModalDialog* d = nullptr;
    // The predicate stores the dialog it finds in d, so d is set once the wait succeeds.
    ASSERT_TRUE(testutil::waitFor([&] { return (d = window.findChild<ModalDialog*>("captionDialog")) != nullptr; }, 2000));
    EXPECT_TRUE(d->findChild<QWidget*>("filePreview"));  // a PDF: the file preview
    d->findChild<QPlainTextEdit*>("captionField")->setPlainText("contract");
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "SAVE") b->click();
    QCoreApplication::sendPostedEvents();
    // A closed dialog still waiting for deletion would satisfy the next search for "captionDialog"
    // at once, with the PDF's preview inside.
    settle();
    EXPECT_EQ(controller.attachments()[0]->caption, "contract");
    EXPECT_FALSE(strip.tiles()[0]->captionBand()->isHidden());
    EXPECT_TRUE(strip.tiles()[1]->captionBand()->isHidden());

    QTest::mouseClick(strip.tiles()[1], Qt::LeftButton, {}, QPoint(20, 60));
    ASSERT_TRUE(testutil::waitFor([&] { return (d = window.findChild<ModalDialog*>("captionDialog")) != nullptr; }, 2000));
    EXPECT_TRUE(d->findChild<QWidget*>("imagePreview"));
    d->reject();
}

TEST_F(StripTest, TheButtonOpensTheSheetForItsController)
{
    ScopedFakePickers fake;
    // A single pick returns five files, and all of them must reach the controller.
    fake.pickers.results = {FakePickers::files({"/p/a.png", "/p/b.png", "/p/c.png", "/p/d.png", "/p/e.png"})};
    MediaAttachmentButton button(&controller, Icon::create, AppColors::gold, "Add attachment", &window);
    button.show();
    EXPECT_EQ(button.toolTip(), "Add attachment");
    button.click();
    QAbstractButton* gallery = nullptr;
    ASSERT_TRUE(testutil::waitFor([&] { return (gallery = window.findChild<QAbstractButton*>("option:Gallery")) != nullptr; }, 2000));
    gallery->click();
    ASSERT_TRUE(testutil::waitFor([&] { return controller.count() == 5; }, 2000));  // no maximum
}

TEST(SafeImageView, MissingCorruptGoodAndWebP)
{
    QTemporaryDir dir;
    const QString corrupt = dir.filePath("broken.png");
    {
        // The inner block closes the file, which flushes its bytes to disk before a view reads
        // them. They are a valid PNG signature followed by text, so the file exists but cannot be
        // decoded.
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\nnot really an image");
    }
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString good = dir.filePath("good.jpg");
    ASSERT_TRUE(img.save(good, "JPG"));
    const QString webp = dir.filePath("photo.webp");
    // Asked before saving, so that a missing plugin is named instead of appearing as a failed
    // save.
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("webp")) << "qt6-image-formats-plugins missing";
    ASSERT_TRUE(img.save(webp, "WEBP"));

    struct Case {
        QString path;
        SafeImageView::State state;
    };
    const QList<Case> cases = {
        {dir.filePath("gone.png"), SafeImageView::State::Missing},
        {dir.path(), SafeImageView::State::Missing},  // a directory is no image file
        {"", SafeImageView::State::Missing},
        {corrupt, SafeImageView::State::Undecodable},
        {good, SafeImageView::State::Shown},
        {webp, SafeImageView::State::Shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SafeImageView view(c.path, 80, 80, ImageFit::Cover);
        EXPECT_EQ(view.state(), SafeImageView::State::Checking);  // the check answers in a later turn
        EXPECT_EQ(settled(view), c.state);
        // Painting must work in each end state, also where there is no picture to draw.
        const QImage drawn = view.grab().toImage();
        EXPECT_FALSE(drawn.isNull());
    }

    // The same path keeps its check; another starts a new one.
    SafeImageView view(good, 80, 80, ImageFit::Contain);
    ASSERT_EQ(settled(view), SafeImageView::State::Shown);
    view.setPath(good);
    // Read without running the event loop: a restarted check would show as Checking here, as it
    // does for the other path below.
    EXPECT_EQ(view.state(), SafeImageView::State::Shown);
    view.setPath(dir.filePath("gone.png"));
    EXPECT_EQ(view.state(), SafeImageView::State::Checking);
    EXPECT_EQ(settled(view), SafeImageView::State::Missing);
}
