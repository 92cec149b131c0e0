// The attachment records, the kind table and the controller's notification order.
#include "pages/v2/media_attachment_controller.h"

#include "support/await.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// One event list serves both notification paths, so the order between listener and callback can be
// compared directly.
struct Recorder {
    QStringList events;
    // The list size is taken when the callback runs, which tells a late delivery from one made at
    // the time of the change.
    QList<int> callbackCounts;
};

// A controller whose listener and change callback write into one event list.
struct Fixture {
    // Declared before the controller because members are destroyed in reverse order: the record
    // must still exist for as long as the controller can call into it.
    Recorder rec;
    MediaAttachmentController controller{[this](const MediaAttachmentList& list) {
        rec.events << QStringLiteral("callback");
        rec.callbackCounts << int(list.size());
    }};
    Fixture()
    {
        // The lambda captures this, so a Fixture must stay where it was constructed; a copy or
        // move would leave the connection writing to the old object.
        QObject::connect(&controller, &MediaAttachmentController::changed,
                         [this] { rec.events << QStringLiteral("listener"); });
    }
    // The change callback is posted rather than called, so it stays out of the event list until
    // this runs.
    void drain() { QCoreApplication::sendPostedEvents(); }
};

// The kind follows from the name: "a.pdf" gives a record of kind pdf at /tmp/a.pdf. No file is
// created there.
MediaAttachment doc(const QString& name)
{
    return MediaAttachment::make(QStringLiteral("/tmp/") + name, MediaAttachment::kindOf(name), name);
}

} // namespace

TEST(MediaAttachment, KindTableByExtension)
{
    // Case is ignored and the part after the last dot decides, so "x.jpeg.txt" is a document. A
    // name without a dot counts as its own extension: "pdf" is a pdf, while "README" becomes
    // "readme", which falls back to document. So does the empty extension of "trailing.".
    const QList<QPair<QString, QString>> cases = {
        {"photo.JPG", "image"},       {"report.PDF", "pdf"},      {"backup.tar.gz", "document"},
        {"README", "document"},       {"pdf", "pdf"},             {"clip.mp4", "video"},
        {"a.GIF", "image"},           {"a.heic", "image"},        {"song.m4a", "audio"},
        {"cv.docx", "word"},          {"sheet.xls", "excel"},     {"deck.pptx", "powerpoint"},
        {"x.jpeg.txt", "document"},   {"trailing.", "document"},  {"clip.MKV", "video"},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(MediaAttachment::kindOf(name), kind) << name.toStdString();
    EXPECT_EQ(MediaAttachment::extensionOf("backup.tar.gz"), "gz");
    EXPECT_EQ(MediaAttachment::extensionOf("README"), "readme");
}

TEST(MediaAttachment, KindStyleFallsBackToGenericFile)
{
    EXPECT_EQ(MediaKindStyle::of("pdf").color, QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(MediaKindStyle::of("video").color, QColor::fromRgba(0xFFD32F2F));
    EXPECT_EQ(MediaKindStyle::of("something").color, QColor::fromRgba(0xFF616161));
    EXPECT_EQ(MediaKindStyle::of("something").icon, MediaKindStyle::of("document").icon);
}

TEST(MediaAttachment, RecordFromPathAndFileHandle)
{
    // No name is passed here, so it is taken from the last part of the path.
    const auto a = MediaAttachment::make("/home/u/Pictures/cat.png", "image");
    EXPECT_EQ(a.name, "cat.png");
    EXPECT_EQ(a.file.filePath(), a.path);
    EXPECT_EQ(a.caption, "");
}

TEST(MediaAttachmentController, ListenersFirstThenOneCallbackPerChangeWithTheFinalList)
{
    Fixture f;
    // The future is already finished on return, so the removal below works on a list of two
    // without waiting.
    auto added = f.controller.addAttachments({doc("a.pdf"), doc("b.pdf")});
    EXPECT_TRUE(added.isFinished());
    f.controller.removeAttachment(0);
    // Both listeners ran at once, before any callback.
    EXPECT_EQ(f.rec.events, (QStringList{"listener", "listener"}));
    f.drain();
    EXPECT_EQ(f.rec.events, (QStringList{"listener", "listener", "callback", "callback"}));
    EXPECT_EQ(f.rec.callbackCounts, (QList<int>{1, 1}));  // both see the list as it is when they run
}

TEST(MediaAttachmentController, OutOfRangeIndicesChangeNothingAndNotifyNobody)
{
    Fixture f;
    testutil::await(f.controller.addAttachments({doc("a.pdf")}));
    f.drain();
    // The add above has left its own two events, which would hide whether the loop adds more.
    f.rec.events.clear();
    // With one record only index 0 is valid. The values cover below the range, the first index
    // past the end and one far beyond it.
    for (int index : {-1, 1, 7}) {
        f.controller.removeAttachment(index);
        f.controller.updateCaption(index, "x");
    }
    f.drain();
    EXPECT_TRUE(f.rec.events.isEmpty());
    EXPECT_EQ(f.controller.count(), 1);
    EXPECT_EQ(f.controller.attachments().first()->caption, "");
}

TEST(MediaAttachmentController, EmptyChangesStillNotifyOnce)
{
    Fixture f;
    // The list stays empty through all three steps: clearing nothing, adding nothing and
    // captioning nothing each count as a change.
    f.controller.clearAttachments();
    f.drain();
    EXPECT_EQ(f.rec.events, (QStringList{"listener", "callback"}));
    f.rec.events.clear();
    testutil::await(f.controller.addAttachments({}));
    f.drain();
    EXPECT_EQ(f.rec.events, (QStringList{"listener", "callback"}));
    f.rec.events.clear();
    f.controller.updateAllCaptions("hi");
    f.drain();
    EXPECT_EQ(f.rec.events, (QStringList{"listener", "callback"}));
}

TEST(MediaAttachmentController, CopiesShareRecordsButNotMembership)
{
    Fixture f;
    testutil::await(f.controller.addAttachments({doc("a.pdf"), doc("b.pdf")}));
    testutil::await(f.controller.addAttachments({doc("c.pdf")}));
    // This is a copy of the list whose entries point to the same records as the controller's.
    const auto before = f.controller.attachments();
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(before[0]->name, "a.pdf");  // the first list stays first
    EXPECT_EQ(before[2]->name, "c.pdf");

    f.controller.removeAttachment(0);
    // After the removal, index 0 of the controller is b.pdf, which is still index 1 in the copy.
    f.controller.updateCaption(0, "   ");  // stored untrimmed
    EXPECT_EQ(before.size(), 3);          // the copy still holds the removed record
    EXPECT_EQ(before[1]->caption, "   "); // and sees the caption set afterwards
    EXPECT_EQ(f.controller.count(), 2);
    EXPECT_EQ(f.controller.attachments()[0]->name, "b.pdf");

    f.controller.updateAllCaptions("all");
    EXPECT_EQ(before[2]->caption, "all");
    // The conversion keeps order and captions: c.pdf is last and b.pdf is first.
    EXPECT_EQ(FileAttachment::fromAttachments(f.controller.attachments()).last().caption, "all");
    EXPECT_EQ(FileAttachment::fromAttachments(f.controller.attachments()).first().file.filePath(), "/tmp/b.pdf");
}

TEST(MediaAttachmentController, NoCallbackOnceDisposedOrDestroyed)
{
    int calls = 0;
    int heard = 0;
    {
        auto* c = new MediaAttachmentController([&](const MediaAttachmentList&) { ++calls; });
        QObject::connect(c, &MediaAttachmentController::changed, [&] { ++heard; });
        c->clearAttachments();
        delete c;  // the queued callback must not run on a gone controller
    }
    MediaAttachmentController d([&](const MediaAttachmentList&) { ++calls; });
    QObject::connect(&d, &MediaAttachmentController::changed, [&] { ++heard; });
    // This change is made while the controller is live, so its listener is heard and its callback
    // is still pending when dispose() follows. The change after dispose() must reach neither.
    d.clearAttachments();
    d.dispose();
    d.clearAttachments();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
    // One from each controller's first change; the change after dispose() adds none.
    EXPECT_EQ(heard, 2);
}
