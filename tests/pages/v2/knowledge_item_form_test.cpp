// The knowledge item form against the recording server: the create and edit bodies byte for byte
// (trimming, lists split at commas and line breaks, priority texts, option fallbacks, stored keys
// left out), the offer dates, a refused save, and the product photos: upload sequences with mixed
// answers, a create reply without an id, uploads that outlive the form, stored-photo removal, the
// five-photo limit, and the pending photos' thumbnails, decoded once each by the decoder's process
// while the window goes on.
#include "knowledge_fixture.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/media_attachment_controller.h"
#include "pages/v2/media_attachment_thumbnails.h"
#include "pages/v2/safe_image_view.h"
#include "platform/app_config.h"
#include "platform/console_process.h"
#include "platform/thumbnail_decoder.h"
#include "support/fake_pickers.h"
#include "support/images.h"
#include "support/multipart_parser.h"
#include "support/qt_printers.h"
#include "support/widget_probes.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_text_field.h"

#include <QScrollArea>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include <csignal>

using namespace knowledgetest;
using testutil::waitFor;

namespace {

// The result of the lookup is dereferenced unchecked, so the key passed in has to be one the type
// table knows.
const KnowledgeTypeMeta& metaOf(const char* type) { return *KnowledgeTypes::find(QString::fromLatin1(type)); }

// Malformed JSON does not fail here: it parses to a null document, whose object is empty, and the
// item is then built from that empty object. A typo in a test's JSON shows up as missing values.
KnowledgeItem storedItem(const QByteArray& json) { return KnowledgeItem::fromJson(QJsonDocument::fromJson(json).object()); }

// Fixture with a form on the navigator and a server whose replies a test sets through saveReply
// and uploads. Both are read when a request arrives, so a test can change them between two saves
// of the same form.
class KnowledgeFormTest : public KnowledgeTest {
protected:
    void SetUp() override
    {
        KnowledgeTest::SetUp();
        // Photo uploads take their replies from the front of the queue, and an empty queue answers
        // 200, so tests that don't care how uploads went need not fill it. Other requests get
        // saveReply.
        handler = [this](const RecordedRequest& r) {
            if (r.path.endsWith("/images")) return uploads.isEmpty() ? CannedResponse::json(200, "{}") : uploads.takeFirst();
            return saveReply;
        };
    }
    // Pushes a form for the type, for a new item when none is given, and waits until it shows.
    // form and result then refer to this latest form; an earlier one that did not close stays
    // beneath it on the navigator.
    KnowledgeItemFormPage& open(const char* type, const std::optional<KnowledgeItem>& item = std::nullopt)
    {
        form = new KnowledgeItemFormPage(metaOf(type), item);
        result = nav->push(form, KnowledgeItemFormPage::routeName(QString::fromLatin1(type)));
        EXPECT_TRUE(waitFor([&] { return form->isVisible(); }));
        return *form;
    }
    // Saves and waits for the form to finish (closed, or open again after a refusal).
    void save()
    {
        ASSERT_TRUE(form);
        // Held separately because a successful save closes and deletes the page: this pointer then
        // turns null, which is one of the two ways the wait below can end.
        QPointer<KnowledgeItemFormPage> f = form;
        bool ended = false;
        // Undone before `ended` goes: a form that is saved again would write to it otherwise.
        const QMetaObject::Connection watch =
            QObject::connect(f, &KnowledgeItemFormPage::saveEnded, f, [&] { ended = true; });
        click(f->saveButton());
        // Either sign will do: saveEnded covers a refusal that leaves the form open, and the null
        // pointer covers a form deleted before the signal was seen.
        const bool finished = waitFor([&] { return ended || f.isNull(); });
        // Disconnected through the connection handle, since the form itself may be gone by now,
        // and ahead of the assertion, which would return from the function and leave the lambda
        // with a dangling reference.
        QObject::disconnect(watch);
        ASSERT_TRUE(finished);
    }
    // Body of the earliest create or edit request still recorded, uploads skipped. A test that
    // saves again must clear server.requests first, or it reads the former save once more. Without
    // such a request the result is empty.
    QByteArray savedBody() const
    {
        for (const RecordedRequest& r : server.requests)
            if ((r.method == "POST" || r.method == "PUT") && !r.path.endsWith("/images")) return r.body;
        return {};
    }
    QList<RecordedRequest> uploadRequests() const { return requests("POST", "/images"); }
    // Pending photos from fresh PNG files.
    void addPending(int n)
    {
        QList<MediaAttachment> picked;
        for (int i = 0; i < n; ++i) {
            // The count of photos already pending goes into the name, so a later batch does not
            // overwrite an earlier one: two calls for 2 and 1 photos write photo0_0.png,
            // photo0_1.png and then photo2_0.png.
            const QString path = dir.filePath(QStringLiteral("photo%1_%2.png").arg(form->pendingPhotos()->count()).arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(testutil::solidPng(Qt::darkYellow, 40, 30));
            // Closed first so that the bytes are on disk before the form reads the file.
            file.close();
            picked << MediaAttachment::make(path, QStringLiteral("image"));
        }
        testutil::await(form->pendingPhotos()->addAttachments(picked));
        // The tiles are rebuilt after the photos are added. Waiting for one remove button per
        // stored and pending photo lets the caller click buttons by index straight away.
        ASSERT_TRUE(waitFor([&] {
            return form->photoRemoveButtons().size() == form->storedPhotoUrls().size() + form->pendingPhotos()->count();
        }));
    }
    // Sets the field found under the item's structured key, replacing whatever text it held.
    void type(const char* key, const QString& text) { form->_c(QString::fromLatin1(key))->setText(text); }

    // The id n1 in this reply is what the upload addresses are built from after a create.
    CannedResponse saveReply = CannedResponse::json(200, R"({"message":"ok","item":{"_id":"n1"}})");
    QList<CannedResponse> uploads;
    // Becomes null once the page is deleted, which tests use to tell that a form has gone.
    QPointer<KnowledgeItemFormPage> form;
    // Belongs to the form opened last. It finishes with true after a successful save and stays
    // unfinished while a refused form is open.
    QFuture<QVariant> result;
    // Holds the picture files and scripts the tests write, and removes them together with the
    // fixture.
    QTemporaryDir dir;
    // Stands in for the real pickers: date answers are queued in pickers.dates, nullopt meaning a
    // cancelled pick, and the requests made are recorded in pickers.calls.
    ScopedFakePickers pickers;
};

} // namespace

// Checks the form's static conversions directly, with neither window nor server.
TEST(KnowledgeFormValuesTest, PriorityTextsListsAndStoredDates)
{
    struct Priority {
        const char* typed;
        QByteArray sent;
    };
    // The trimmed text has to be a number as a whole, so "12abc" gives 0 and not 12. NaN and the
    // infinities also become 0, because JSON has no way to write them; "1e999" belongs here too,
    // as it overflows a double.
    for (const Priority& c : QList<Priority>{{"2.5", "2.5"}, {" 7 ", "7"}, {"", "0"}, {"abc", "0"}, {"12abc", "0"},
                                             {"nan", "0"}, {"inf", "0"}, {"-inf", "0"}, {"1e999", "0"},
                                             {"-3", "-3"}, {"1e3", "1000"}})
        EXPECT_EQ(KnowledgeItemFormPage::priorityValue(QString::fromLatin1(c.typed)).toJson(), c.sent) << c.typed;

    // Besides line feeds, the paragraph separator U+2029 ends a line. Blank lines vanish, and
    // neither the spaces around an address nor the carriage return of a Windows line ending stays
    // in the value.
    EXPECT_EQ(KnowledgeItemFormPage::nonEmptyLines(" \n https://a \r\n\n  https://b  \n\u2029c"),
              (QStringList{"https://a", "https://b", "c"}));
    // Parts that are empty or hold just blanks are dropped, so five comma-separated pieces leave
    // two.
    EXPECT_EQ(KnowledgeItemFormPage::commaParts("colour, ,ladies ,,"), (QStringList{"colour", "ladies"}));
    EXPECT_TRUE(KnowledgeItemFormPage::commaParts("").isEmpty());

    struct Stored {
        const char* text;
        std::optional<QDate> date;
    };
    // The day is taken as written, without converting the time zone: 01:00 at +04:00 is still 28
    // February in UTC, yet the result is 1 March. Days that don't exist, such as 30 February, and
    // other notations give no date.
    for (const Stored& c : QList<Stored>{{"2026-03-01", QDate(2026, 3, 1)},
                                         {"2026-03-01T23:30:00.000Z", QDate(2026, 3, 1)},
                                         {"2026-03-01T01:00:00+04:00", QDate(2026, 3, 1)},
                                         {"2026-02-30", std::nullopt},
                                         {"next Friday", std::nullopt},
                                         {"01/03/2026", std::nullopt},
                                         {"", std::nullopt}})
        EXPECT_EQ(KnowledgeItemFormPage::parseStoredDate(QString::fromLatin1(c.text)), c.date) << c.text;
}

// Bodies are compared as whole strings, so a missing key, an extra one or a changed order fails
// the test as surely as a wrong value.
TEST_F(KnowledgeFormTest, CreateBodiesHoldOnlyTheTypesKeysInOrder)
{
    // An empty FAQ: every key present, lists empty, priority 0.
    open("faq");
    EXPECT_EQ(form->title(), "Add FAQ");
    EXPECT_EQ(form->addPhotoTile(), nullptr) << "only products have photos";
    save();
    EXPECT_EQ(savedBody(), R"({"type":"faq","structured":{"question":"","answer":"","altQuestions":[]},)"
                           R"("language":"both","category":"","tags":[],"priority":0})");
    // The future given back by the push finishes when the form closes, so this also shows that a
    // successful save closes it.
    EXPECT_TRUE(waitFor([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), QVariant(true));
    EXPECT_EQ(snackText(), "Saved to knowledge base");

    // A product typed with blanks, blank lines and stray commas.
    server.requests.clear();
    open("product");
    EXPECT_EQ(form->title(), "Add Products & services");
    type("name", "  Hair colour / صبغة شعر ");
    type("description", "\nRoots and lengths\n");
    type("price", " from 120 ");
    type("currency", "AED");
    type("duration", "90 min");
    type("links", "\n https://a.example \n\n  https://b.example  \n");
    // The second chip is "unavailable", as the body below shows.
    click(form->availabilityChips().at(1));
    form->tagsField()->setText("colour, ,ladies ,,");
    form->priorityField()->setText(" 2.5 ");
    form->categoryField()->setText(" Hair ");
    // Calls the control's callback in place of a click. Index 1 is sent as "en"; index 2 is
    // "both".
    form->languageControl()->options().onChanged(1);
    save();
    EXPECT_EQ(savedBody(), QStringLiteral(R"({"type":"product","structured":{"name":"Hair colour / صبغة شعر",)"
                                          R"("description":"Roots and lengths","price":"from 120","currency":"AED",)"
                                          R"("duration":"90 min","availability":"unavailable","conditions":"",)"
                                          R"("links":["https://a.example","https://b.example"]},"language":"en",)"
                                          R"("category":"Hair","tags":["colour","ladies"],"priority":2.5})")
                               .toUtf8());

    // Option menus and the tone.
    server.requests.clear();
    open("handoff_rule");
    // Picking the first row shows the label "Customer is angry", while the body carries the stored
    // key "angry".
    form->optionMenu()->openMenu();
    form->optionMenu()->chooseRow(0);
    EXPECT_EQ(form->optionMenu()->shownText(), "Customer is angry");
    type("action", "Call the manager");
    save();
    EXPECT_EQ(savedBody(), R"({"type":"handoff_rule","structured":{"trigger":"angry","action":"Call the manager",)"
                           R"("note":""},"language":"both","category":"","tags":[],"priority":0})");

    server.requests.clear();
    open("example_reply");
    form->toneControl()->options().onChanged(2);
    // Text that is no number is not refused: the save goes through with priority 0.
    form->priorityField()->setText("lots");
    save();
    EXPECT_EQ(savedBody(), R"({"type":"example_reply","structured":{"customerQuestion":"","idealReply":"",)"
                           R"("tone":"formal"},"language":"both","category":"","tags":[],"priority":0})");
}

// Saves untouched edit forms and compares what goes back. The PUT body has no type, and stored
// keys the form doesn't handle, here "legacy" and "images", are left out.
TEST_F(KnowledgeFormTest, EditPrefillsWithFallbacksAndSendsNeitherTypeNorStoredExtras)
{
    struct Case {
        const char* type;
        QByteArray structured;  // as stored
        QByteArray sent;        // the structured map sent back unchanged
        QString menu;           // the option menu's text, when the type has one
    };
    // Values the form can't use fall back: subject "lobby" to "address", "refunds" to "refund", a
    // null trigger to "asks_human", tone "grumpy" to an empty tone. The number 7 becomes the text
    // "7", nulls and blanks drop out of the question list, and links that aren't a list become an
    // empty one.
    const QList<Case> cases{
        {"business_info", R"({"subject":"lobby","value":"Near the metro","legacy":1})",
         R"({"subject":"address","value":"Near the metro"})", "Address"},
        {"policy", R"({"policyType":"refunds","text":7})", R"({"policyType":"refund","text":"7"})", "Refund"},
        {"handoff_rule", R"({"trigger":null})", R"({"trigger":"asks_human","action":"","note":""})",
         "Customer asks for a human"},
        {"example_reply", R"({"customerQuestion":"Hi","idealReply":"Hello!","tone":"grumpy"})",
         R"({"customerQuestion":"Hi","idealReply":"Hello!","tone":""})", {}},
        {"faq", R"({"question":"Open?","answer":"Yes","altQuestions":["Are you open?",null,"","  Open now? "]})",
         R"({"question":"Open?","answer":"Yes","altQuestions":["Are you open?","Open now?"]})", {}},
        {"product", R"({"name":"Cut","availability":"unavailable","links":"not a list","images":["k1"]})",
         R"({"name":"Cut","description":"","price":"","currency":"","duration":"","availability":"unavailable",)"
         R"("conditions":"","links":[]})",
         {}},
    };
    for (const Case& c : cases) {
        server.requests.clear();
        // The parts outside structured are the same for the whole table, including a language the
        // form does not know, "xx".
        const KnowledgeItem item = storedItem(QByteArray(R"({"_id":"e1","type":")") + c.type +
                                              R"(","language":"xx","category":"Hair","tags":["a","b"],"priority":0,)"
                                              R"("structured":)" + c.structured + "}");
        open(c.type, item);
        EXPECT_TRUE(form->title().startsWith("Edit ")) << c.type;
        if (!c.menu.isEmpty()) EXPECT_EQ(form->optionMenu()->shownText(), c.menu) << c.type;
        // The unknown language falls back to index 2, which is sent as "both".
        EXPECT_EQ(form->languageControl()->options().selectedIndex, 2) << c.type;
        // Priority 0 is shown as an empty field, and an empty field is saved as 0, so the value
        // survives the round trip.
        EXPECT_EQ(form->priorityField()->text(), "") << c.type;
        // Joined with a comma and a space for editing; the save splits and trims them back into
        // the list.
        EXPECT_EQ(form->tagsField()->text(), "a, b") << c.type;
        save();
        // Matching on the address as well as the method shows that the edit went to the stored
        // item's own id.
        const QList<RecordedRequest> puts = requests("PUT", "/knowledge/e1");
        ASSERT_EQ(puts.size(), 1) << c.type;
        EXPECT_EQ(puts.first().body, R"({"structured":)" + c.sent +
                                         R"(,"language":"both","category":"Hair","tags":["a","b"],"priority":0})")
            << c.type;
    }

    // Priorities other than 0 come back as written.
    for (const auto& [stored, shown] : QList<std::pair<QByteArray, QString>>{{"5", "5"}, {"2.5", "2.5"}, {"-1", "-1"}}) {
        // The value is put in without quotes, so it is stored as a JSON number and not as text.
        open("faq", storedItem(R"({"_id":"e2","type":"faq","priority":)" + stored + "}"));
        EXPECT_EQ(form->priorityField()->text(), shown);
        // Leaves without saving, so the forms of this loop don't pile up on the navigator.
        nav->pop();
    }
}

TEST_F(KnowledgeFormTest, OfferDatesKeepWhatWasStoredUntilANewDateIsPicked)
{
    // One date has a time and zone and can be read; the other is free text that can't. The first
    // is cut down to its day, the second is shown and sent back as it stands.
    const QByteArray offerBody = R"({"_id":"o1","type":"offer","structured":{"offerName":"Ramadan",)"
                                 R"("startDate":"2026-03-01T23:30:00+04:00","endDate":"end of March"}})";
    open("offer", storedItem(offerBody));
    EXPECT_EQ(form->dateChipText(true), "2026-03-01");
    EXPECT_EQ(form->dateChipText(false), "end of March");
    save();
    EXPECT_TRUE(savedBody().contains(R"("startDate":"2026-03-01","endDate":"end of March")")) << savedBody().toStdString();

    // A picked date replaces it; a cancelled pick changes nothing; the picker's range.
    server.requests.clear();
    open("offer", storedItem(offerBody));
    // The first pick is cancelled, the second gives 30 April; the answers are used in this order.
    pickers.pickers.dates = {std::nullopt, QDate(2026, 4, 30)};
    // False means the end date, true the start date.
    form->_pickDate(false);
    // Waiting until the request is recorded makes sure the picker was really asked before the chip
    // is checked for no change.
    ASSERT_TRUE(waitFor([&] { return pickers.pickers.calls.size() == 1; }));
    EXPECT_EQ(form->dateChipText(false), "end of March");
    // This pick goes through the chip itself, where the one before called the method directly.
    click(static_cast<QAbstractButton*>(form->dateChip(false)));
    ASSERT_TRUE(waitFor([&] { return form->dateChipText(false) == "2026-04-30"; }));
    const DatePickRequest asked = pickers.pickers.calls.last().date;
    EXPECT_EQ(asked.first, QDate(2020, 1, 1));
    // The upper end is tested as a minimum, so the form is free to offer later dates.
    EXPECT_GE(asked.last, QDate(2035, 1, 1));
    EXPECT_EQ(asked.initial, QDate::currentDate()) << "nothing readable was stored: today";
    save();
    // Picking an end date leaves the start date as it was.
    EXPECT_TRUE(savedBody().contains(R"("startDate":"2026-03-01","endDate":"2026-04-30")")) << savedBody().toStdString();

    // Nothing stored, nothing picked.
    server.requests.clear();
    open("offer");
    EXPECT_EQ(form->dateChipText(true), "Pick a date");
    save();
    EXPECT_TRUE(savedBody().contains(R"("startDate":"","endDate":"")")) << savedBody().toStdString();

    // A stored date before the first selectable one opens the picker at that first date.
    open("offer", storedItem(R"({"_id":"o2","type":"offer","structured":{"startDate":"2019-05-01"}})"));
    form->_pickDate(true);
    // The third request of this test: the two picks further up are still in the list.
    ASSERT_TRUE(waitFor([&] { return pickers.pickers.calls.size() == 3; }));
    EXPECT_EQ(pickers.pickers.calls.last().date.initial, QDate(2020, 1, 1));
}

// The same form is saved three times against different failures, so each refusal must also leave
// it able to save again.
TEST_F(KnowledgeFormTest, ARefusedSaveKeepsTheFormAsTyped)
{
    // When the reply has both texts, the operator sees "message" and not "error".
    saveReply = CannedResponse::json(422, R"({"message":"Answer is too long","error":"internal detail"})");
    open("faq");
    type("question", "Open on Friday?");
    save();
    EXPECT_EQ(snackText(), "Answer is too long");
    EXPECT_EQ(nav->currentPage(), form.data());
    EXPECT_FALSE(form->isSaving());
    EXPECT_EQ(form->saveButton()->options().label, "Save to knowledge base");
    EXPECT_EQ(form->_c("question")->text(), "Open on Friday?");

    // With no "message" in the reply the form shows its own general text, and the "error" value
    // stays hidden.
    saveReply = CannedResponse::json(500, R"({"error":"x"})");
    save();
    EXPECT_EQ(snackText(), "Could not save item");

    // Nothing listens on this port, so the connection itself fails and no HTTP reply comes back,
    // which has a text of its own.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    save();
    EXPECT_EQ(snackText(), "Network error. Please try again.");
    // After three refusals the form has still not closed, so its future is open.
    EXPECT_FALSE(result.isFinished());
}

TEST_F(KnowledgeFormTest, ASnackBarNeverCoversTheSaveButtonOrTakesItsClick)
{
    saveReply = CannedResponse::json(422, R"({"message":"Answer is too long"})");
    open("faq");
    type("question", "Open on Friday?");
    // The save button scrolled to the window's bottom edge, where a bar would stand.
    auto* scroll = form->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(form->saveButton(), 0, 0);
    QCoreApplication::processEvents();
    save();
    ASSERT_EQ(snackText(), "Answer is too long");
    SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
    // The part of the button that can be seen, in window coordinates, so that it can be compared
    // with the bar.
    const QRect button = testutil::shownRect(form->saveButton(), &window);
    // Needed for the next check to mean anything: an empty rectangle intersects nothing, so a
    // button scrolled out of view would pass.
    ASSERT_FALSE(button.isEmpty());
    EXPECT_FALSE(bar->geometry().intersects(button));
    // A second press while the bar is up reaches the button.
    const QPoint middle = button.center();
    // The hit may be the button or a child widget inside it, as childAt returns the innermost
    // widget at the point.
    QWidget* hit = window.childAt(middle);
    EXPECT_TRUE(hit == form->saveButton() || form->saveButton()->isAncestorOf(hit));
    // Counted beforehand because the first save is still in the list; the second press has to add
    // exactly one.
    const int saves = int(requests("POST", "/knowledge").size());
    save();
    EXPECT_EQ(requests("POST", "/knowledge").size(), saves + 1);
}

TEST_F(KnowledgeFormTest, UploadsRunOneAfterAnotherAndTheSnackTellsHowTheyWent)
{
    // One entry in statuses per photo, in upload order. Status 0 stands for a 400 reply whose body
    // is not JSON.
    struct Case {
        const char* name;
        QList<int> statuses;
        QString snack;
    };
    // The 503 decides the text even next to a 500: the snack then says photos aren't available and
    // gives no count. Without a 503 the failed uploads are counted, so {500, 200} gives 1 and {0,
    // 0} gives 2.
    const QList<Case> cases{
        {"all stored", {200, 200}, "Saved to knowledge base"},
        {"503 and 500", {503, 500}, "Item saved — photos aren't available yet"},
        {"one 500", {500, 200}, "Item saved, but 1 photo(s) failed to upload"},
        {"no answer for either", {0, 0}, "Item saved, but 2 photo(s) failed to upload"},
    };
    for (const Case& c : cases) {
        server.requests.clear();
        uploads.clear();
        for (int status : c.statuses)
            uploads << (status == 0 ? CannedResponse{400, "not json", "text/html", {}} : CannedResponse::json(status, "{}"));
        open("product");
        addPending(2);
        EXPECT_EQ(form->pendingNote(), "2 photo(s) will upload when you save.");
        // Read before the save, because a successful one closes the form and its pending photos go
        // with it.
        const QStringList paths{form->pendingPhotos()->attachments().at(0)->path,
                                form->pendingPhotos()->attachments().at(1)->path};
        save();
        ASSERT_TRUE(waitFor([&] { return result.isFinished(); })) << c.name;
        EXPECT_EQ(result.result(), QVariant(true)) << c.name;
        EXPECT_EQ(snackText(), c.snack) << c.name;
        const QList<RecordedRequest> sent = uploadRequests();
        // Two requests in each case show that a failed first upload does not stop the second.
        ASSERT_EQ(sent.size(), 2) << c.name;
        for (int i = 0; i < 2; ++i) {
            // The item's id comes from the reply to the create, so the uploads can start only
            // after it.
            EXPECT_TRUE(sent[i].path.endsWith("/knowledge/n1/images")) << c.name;
            const auto parts = parseMultipart(sent[i].header("content-type"), sent[i].body);
            ASSERT_TRUE(parts && parts->size() == 1) << c.name;
            EXPECT_EQ(parts->first().name, "image");
            EXPECT_EQ(parts->first().fileName, QFileInfo(paths[i]).fileName().toUtf8()) << "in the order picked";
            EXPECT_EQ(parts->first().contentType, "image/png");
        }
    }
}

TEST_F(KnowledgeFormTest, ACreateReplyWithoutAnIdCountsEveryPendingPhotoAsFailed)
{
    // The save succeeded, but without an _id there is no address to upload to. Both photos count
    // as failed although no upload request is sent.
    saveReply = CannedResponse::json(201, R"({"message":"Saved","item":{"title":"no id"}})");
    open("product");
    addPending(2);
    save();
    ASSERT_TRUE(waitFor([&] { return result.isFinished(); }));
    EXPECT_EQ(snackText(), "Item saved, but 2 photo(s) failed to upload");
    EXPECT_TRUE(uploadRequests().isEmpty());

    // Without photos such a reply is a plain success.
    open("product");
    save();
    EXPECT_EQ(snackText(), "Saved to knowledge base");
}

TEST_F(KnowledgeFormTest, UploadsGoOnWhenTheFormClosesDuringThem)
{
    open("product");
    addPending(3);
    // Replaces the fixture's handler. The page is popped while the first upload is still waiting
    // for its reply, and the check on form keeps this from touching a page already deleted.
    handler = [this](const RecordedRequest& r) {
        // The operator leaves while the first photo is on its way.
        if (r.path.endsWith("/images") && uploadRequests().size() == 1 && form) nav->pop();
        return r.path.endsWith("/images") ? CannedResponse::json(200, "{}") : saveReply;
    };
    // Clicked directly, since this test waits for the third upload and not for the form to end.
    click(form->saveButton());
    ASSERT_TRUE(waitFor([&] { return uploadRequests().size() == 3; }));
    // Runs deletions put off with deleteLater, so that the page is really gone before the pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // Gives a late snack bar time to appear, as checking at once could miss it.
    testutil::spin(50);
    EXPECT_EQ(snackText(), "") << "nothing is shown for a form that is gone";
}

TEST_F(KnowledgeFormTest, AStoredPhotoIsRemovedAtOnceAndARefusalKeepsTheTile)
{
    // Three addresses but two keys. Keys belong to addresses by position, so the third photo has
    // none and can't be named in a removal request.
    const QByteArray product = R"({"_id":"p1","type":"product","imageUrls":["http://127.0.0.1:1/a.png",)"
                               R"("http://127.0.0.1:1/b.png","http://127.0.0.1:1/c.png"],)"
                               R"("structured":{"images":["ka","kb"]}})";
    // The first removal is refused; the second succeeds and answers with the item as it now
    // stands, one address and one key.
    QList<CannedResponse> removals{CannedResponse::json(500, R"({"message":"Storage is busy"})"),
                                   CannedResponse::json(200, R"({"item":{"_id":"p1","imageUrls":["http://127.0.0.1:1/b.png"],)"
                                                             R"("structured":{"images":["kb"]}}})")};
    handler = [&](const RecordedRequest& r) {
        if (r.method == "DELETE") return removals.takeFirst();
        return saveReply;
    };
    open("product", storedItem(product));
    ASSERT_EQ(form->photoRemoveButtons().size(), 3);

    click(form->photoRemoveButtons().at(2));  // an address without a key
    // Nothing should happen, so there is no event to wait for; the pause gives a wrongly sent
    // request time to arrive.
    testutil::spin(50);
    EXPECT_TRUE(requests("DELETE", "/images").isEmpty());

    click(form->photoRemoveButtons().at(0));
    // Checked right after the click with no wait between: the form is locked as soon as the
    // removal starts, and the save button can't be pressed during it.
    EXPECT_TRUE(form->isSaving());
    EXPECT_FALSE(form->saveButton()->isActive());
    EXPECT_EQ(form->saveButton()->options().label, "Saving…");
    ASSERT_TRUE(waitFor([&] { return !form->isSaving(); }));
    EXPECT_EQ(snackText(), "Storage is busy");
    // The tile stays until the server agrees, so a refusal leaves the list as it was.
    EXPECT_EQ(form->storedPhotoUrls().size(), 3);

    click(form->photoRemoveButtons().at(0));
    // From three to one with a single removal: the form takes over the lists in the reply, and
    // c.png is missing there as well.
    ASSERT_TRUE(waitFor([&] { return form->storedPhotoUrls().size() == 1; }));
    const QList<RecordedRequest> sent = requests("DELETE", "/knowledge/p1/images");
    // The refused attempt and the accepted one; the press on the photo without a key added none.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.last().body, R"({"key":"ka"})");
    EXPECT_EQ(form->storedPhotoKeys(), QStringList{"kb"});
    EXPECT_EQ(form->photoRemoveButtons().size(), 1);
    EXPECT_TRUE(form->addPhotoTile());

    // The stored images key never goes back with a save.
    save();
    // savedBody looks at POST and PUT alone, so the removals recorded earlier don't get in the
    // way.
    EXPECT_FALSE(savedBody().contains("images")) << savedBody().toStdString();
}

TEST_F(KnowledgeFormTest, EachPendingPhotoIsDecodedOnceWhateverChangesAfter)
{
    open("product");
    MediaThumbnails& thumbnails = MediaThumbnails::instance();
    // Counts the views that have finished loading, by state, wherever they sit in the form.
    const auto shownTiles = [&] {
        int shown = 0;
        for (SafeImageView* view : form->findChildren<SafeImageView*>())
            shown += view->state() == SafeImageView::State::Shown;
        return shown;
    };
    // The thumbnail store is shared and may have counted decodes for earlier tests, so the checks
    // compare with this starting value.
    const int before = thumbnails.decodes();
    addPending(3);
    ASSERT_TRUE(waitFor([&] { return shownTiles() == 3; }));
    EXPECT_EQ(thumbnails.decodes(), before + 3);

    // A pick and a removal rebuild the tiles: only the new photo is decoded.
    addPending(1);
    ASSERT_TRUE(waitFor([&] { return shownTiles() == 4; }));
    // Three photos were already decoded, so a fourth brings the total to 4; decoding the rebuilt
    // tiles afresh would have made it 7.
    EXPECT_EQ(thumbnails.decodes(), before + 4);
    click(form->photoRemoveButtons().at(0));
    // Both conditions are needed: the count can drop before the tiles are rebuilt, and three shown
    // tiles alone would not prove the removal.
    ASSERT_TRUE(waitFor([&] { return form->pendingPhotos()->count() == 3 && shownTiles() == 3; }));
    EXPECT_EQ(thumbnails.decodes(), before + 4);

    // A file changed on disk is decoded again.
    const QString changed = form->pendingPhotos()->attachments().at(0)->path;
    {
        // The inner scope closes the file, so the new content is written out before the store is
        // asked.
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The new picture differs in width too, 44 pixels against 40, and not just in colour.
        file.write(testutil::solidPng(Qt::darkBlue, 44, 30));
    }
    EXPECT_FALSE(thumbnails.cached(changed, QSize(72, 72)));
}

TEST_F(KnowledgeFormTest, ALargePickedPhotoIsDecodedOutsideWhileTheWindowKeepsTurning)
{
    open("product");
    ThumbnailDecoder& decoder = ThumbnailDecoder::instance();
    decoder.setBounds(0, testutil::scaledBound(60000));  // one decoder for the whole test
    // A small photo first, to get the decoder's process running so that there is a process id to
    // stop.
    addPending(1);
    ASSERT_TRUE(waitFor([&] { return form->findChild<SafeImageView*>()->state() == SafeImageView::State::Shown; }));
    const qint64 pid = decoder.processId();
    ASSERT_NE(pid, 0) << "the first photo was decoded without the decoder";

    // Held, the decoder cannot answer: a picture of 49 million pixels (a few seconds of decoding in
    // this process) is picked meanwhile, and the window goes on turning.
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    const QString large = dir.filePath(QStringLiteral("large.png"));
    // 7000 by 7000 pixels in one colour, which makes the decoded result easy to check at its
    // centre.
    ASSERT_TRUE(testutil::writeLargePng(large, 7000, 7000, qRgb(200, 40, 40)));
    // Added directly because addPending writes small pictures of its own.
    testutil::await(form->pendingPhotos()->addAttachments({MediaAttachment::make(large, QStringLiteral("image"))}));
    // Found by path, since the small photo has a tile as well. Null until the tiles have been
    // rebuilt with the new photo.
    const auto tile = [&]() -> SafeImageView* {
        for (SafeImageView* view : form->findChildren<SafeImageView*>())
            if (view->path() == large) return view;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return tile(); }));
    // Five ticks of a one-millisecond timer prove that the event loop runs while the decoder is
    // stopped; decoding in this thread would hold them up.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    const bool turned = waitFor([&] { return ticks >= 5; });
    // Read before the process is resumed, or the picture might be finished by the time the state
    // is checked.
    const SafeImageView::State whileHeld = tile()->state();
    // The process goes on before the two results are judged, so a failed expectation does not
    // leave it stopped.
    ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
    EXPECT_TRUE(turned);
    // Still undecided while the decoder is held, so the picture was not decoded in this process
    // instead.
    EXPECT_EQ(whileHeld, SafeImageView::State::Checking);

    // A longer limit than usual, because decoding this many pixels takes a while even once the
    // decoder runs again.
    ASSERT_TRUE(waitFor([&] { return tile()->state() != SafeImageView::State::Checking; }, 30000));
    EXPECT_EQ(tile()->state(), SafeImageView::State::Shown);
    const auto held = MediaThumbnails::instance().cached(large, QSize(72, 72));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->pixelColor(held->width() / 2, held->height() / 2), QColor(200, 40, 40));
    EXPECT_LE(held->width(), 2 * MediaThumbnails::kMinEdge) << "held at thumbnail size";
    // The same process served both photos: it neither died on the large one nor was replaced.
    EXPECT_EQ(decoder.processId(), pid);
    // The decoder is shared within the program, so the long bound must not stay on for tests that
    // follow.
    decoder.setBounds(0, 0);
}

TEST_F(KnowledgeFormTest, APhotoTheDecoderFailsOnShowsTheBrokenPictureWhileTheOthersShow)
{
    open("product");
    const QString crashing = dir.filePath(QStringLiteral("crashing-decoder"));
    {
        // Closed at the end of this scope, because Linux refuses to run a file that is still open
        // for writing.
        QFile script(crashing);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Reads one line and then kills itself, so the form sees a decoder that took the request
        // and died without answering.
        script.write("#!/bin/sh\nread line\nkill -SEGV $$\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const auto states = [&] {
        QList<SafeImageView::State> all;
        for (SafeImageView* view : form->findChildren<SafeImageView*>()) all << view->state();
        return all;
    };
    using State = SafeImageView::State;
    // A decoder still running from an earlier pick would serve this one: it ends first.
    ThumbnailDecoder& decoder = ThumbnailDecoder::instance();
    // With so short a bound the idle decoder ends almost at once; a process id of 0 tells that it
    // has.
    decoder.setBounds(0, 1);
    ASSERT_TRUE(waitFor([&] { return decoder.processId() == 0; }));
    decoder.setBounds(0, 0);
    // From here the decoder's start runs the script. This works only because no decoder is running
    // any more.
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, crashing);
    addPending(1);
    // Kept in a variable so that the real program is put back before the assertion can leave the
    // test; otherwise later tests would start the crashing script.
    const bool failed = waitFor([&] { return states() == QList<State>{State::Undecodable}; });
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, QStringLiteral(CC_BINARY_DIR "/command-center"));
    ASSERT_TRUE(failed);
    // The next pick rebuilds the tiles: the new photo is shown, the failed one keeps its icon.
    addPending(1);
    // The first file is a valid PNG and the real decoder is back, so a second try would have shown
    // it. That it stays undecodable means the failure is remembered.
    EXPECT_TRUE(waitFor([&] { return states() == QList<State>{State::Undecodable, State::Shown}; })) << states().size();
    // A photo without a thumbnail is still pending.
    EXPECT_EQ(form->pendingPhotos()->count(), 2);
}

TEST_F(KnowledgeFormTest, StoredAndPendingPhotosTogetherNeverPassFive)
{
    // Builds a product with as many keys as addresses, so the stored photos can all be removed.
    auto productWith = [](int stored) {
        QStringList urls, keys;
        for (int i = 0; i < stored; ++i) {
            urls << QStringLiteral("\"http://127.0.0.1:1/%1.png\"").arg(i);
            keys << QStringLiteral("\"k%1\"").arg(i);
        }
        return storedItem(QStringLiteral(R"({"_id":"p","type":"product","imageUrls":[%1],"structured":{"images":[%2]}})")
                              .arg(urls.join(','), keys.join(','))
                              .toUtf8());
    };
    open("product", productWith(5));
    EXPECT_EQ(form->addPhotoTile(), nullptr);
    // Called directly because there is no tile to click; the limit is checked here as well and
    // gives the message.
    form->_pickPhotos();
    EXPECT_EQ(snackText(), "An item can have at most 5 photos");

    open("product", productWith(2));
    EXPECT_TRUE(form->addPhotoTile());
    // Five less the 2 stored photos.
    EXPECT_EQ(form->pickerLimit(), 3);
    addPending(1);
    EXPECT_TRUE(form->addPhotoTile());
    addPending(2);
    EXPECT_EQ(form->addPhotoTile(), nullptr) << "2 stored and 3 pending";
    EXPECT_EQ(form->pendingNote(), "3 photo(s) will upload when you save.");

    // Taking a pending photo out sends nothing and brings the add tile back.
    click(form->photoRemoveButtons().at(2));
    // Stored photos come first among the buttons, so index 2 was the first pending one, after
    // stored photos 0 and 1.
    ASSERT_TRUE(waitFor([&] { return form->pendingPhotos()->count() == 2; }));
    ASSERT_TRUE(waitFor([&] { return form->addPhotoTile() != nullptr; }));
    EXPECT_TRUE(server.requests.isEmpty());

    open("product");
    addPending(3);
    EXPECT_TRUE(form->addPhotoTile()) << "0 stored and 3 pending: 2 more fit";
    // Pending photos are not subtracted from this number: with 3 pending and none stored it is
    // still 5, although the tile stands for just 2 more.
    EXPECT_EQ(form->pickerLimit(), 5);
}

// At every width the window allows, each photo tile and the add tile show whole inside the photos
// panel, however the tiles wrap, with stored and pending photos alike.
TEST_F(KnowledgeFormTest, TheAddTileShowsWholeWhereverTheTilesWrap)
{
    // Four photos, one short of the limit, give the most tiles that can appear together with the
    // add tile.
    QStringList urls, keys;
    for (int i = 0; i < 4; ++i) {
        urls << QStringLiteral("\"http://127.0.0.1:1/%1.png\"").arg(i);
        keys << QStringLiteral("\"k%1\"").arg(i);
    }
    const KnowledgeItem four = storedItem(
        QStringLiteral(R"({"_id":"p","type":"product","imageUrls":[%1],"structured":{"images":[%2]}})")
            .arg(urls.join(','), keys.join(','))
            .toUtf8());
    for (const int width : {420, 360, 520, 1280}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        window.resize(width, 760);
        for (const bool pending : {false, true}) {
            SCOPED_TRACE(pending ? "three stored, one pending" : "four stored");
            if (pending) {
                open("product", storedItem(QStringLiteral(R"({"_id":"p","type":"product","imageUrls":[%1],"structured":{"images":[%2]}})")
                                               .arg(urls.mid(0, 3).join(','), keys.mid(0, 3).join(','))
                                               .toUtf8()));
                addPending(1);
            } else {
                open("product", four);
            }
            // Fetched after the photos are in place, because adding one rebuilds the tiles and an
            // older pointer would be stale.
            QAbstractButton* add = form->addPhotoTile();
            ASSERT_TRUE(add);
            ASSERT_TRUE(waitFor([&] { return add->isVisible(); }));
            // Layout work is posted and would otherwise run later; sending it now brings the tiles
            // to their places for the new width.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QWidget* tiles = add->parentWidget();
            auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("knowledgeFormScroll"));
            ASSERT_TRUE(scroll);
            scroll->ensureWidgetVisible(tiles, 0, 0);
            QCoreApplication::processEvents();
            // The tile of a photo is the parent of its remove button. With the add tile that makes
            // five in both cases.
            QList<QWidget*> shown = {add};
            for (QAbstractButton* remove : form->photoRemoveButtons()) shown << remove->parentWidget();
            ASSERT_EQ(shown.size(), 5);
            // On a loaded machine the panel's layout can settle a turn of the event loop later than
            // the scroll: wait for it (bounded) before judging.
            waitFor([&] {
                // Scrolled again on each try, since a late layout can move the panel out of view.
                scroll->ensureWidgetVisible(tiles, 0, 0);
                // Two separate conditions: a tile must lie inside the panel, which fails when the
                // panel is too low for its rows, and must be visible in full, which fails when
                // something clips it. A timeout isn't judged here; the checks below report which
                // tile is at fault.
                for (QWidget* tile : shown)
                    if (!tiles->rect().contains(tile->geometry()) || tile->visibleRegion().boundingRect().size() != tile->size())
                        return false;
                return true;
            });
            for (QWidget* tile : shown) {
                EXPECT_TRUE(tiles->rect().contains(tile->geometry()))
                    << tile->objectName().toStdString() << " at " << tile->y() << ".." << tile->geometry().bottom()
                    << " in tiles of height " << tiles->height();
                EXPECT_EQ(tile->visibleRegion().boundingRect().size(), tile->size()) << tile->objectName().toStdString();
            }
            // Compares each pair once, ten for five tiles, as tiles could fit the panel and still
            // lie on top of one another.
            for (int i = 0; i < shown.size(); ++i)
                for (int j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()));
        }
    }
}
