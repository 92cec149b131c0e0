// The broadcast lists against the recording server: the contact picker (normalising, duplicates,
// sections, search and select-all, confirm order, preselected spellings), the list form and paste
// dialogs (bodies, trimming, failures keeping input, no dismissal while saving), the list composer
// (sends, members, rename, delete, the route's result) and the lists page (paging, search, reloads).
#include "api/api_transport.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/contact_picker_page.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/paste_numbers_dialog.h"
#include "pages/v2/send_composer_page.h"
#include "platform/bottom_sheet.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/pull_to_refresh.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/multipart_parser.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_snack.h"
#include "theme/command_center_theme.h"
#include "support/widget_probes.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_chip.h"
#include "widgets/chip_flow_view.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_text_button.h"
#include "widgets/cc_text_field.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using testutil::waitFor;

namespace {

// A body that is not a JSON object gives an empty one, so a check on it fails on the missing
// value.
QJsonObject bodyOf(const RecordedRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// The backend: canned replies by "METHOD path-suffix" (the instance prefix left out), each a queue
// whose last reply repeats; anything else is a 404.
struct Backend {
    RecordingHttpServer server;
    QHash<QString, QList<CannedResponse>> replies;
    // How many requests each key has answered, which is the place in its queue.
    QHash<QString, int> served;

    Backend()
    {
        // The handler holds on to this object, so a Backend has to stay where it was built and
        // outlive its server's requests.
        server.setHandler([this](const RecordedRequest& r) {
            const QString key = keyOf(r);
            const QList<CannedResponse> queue = replies.value(key);
            if (queue.isEmpty()) return CannedResponse::json(404, R"({"message":"no such route"})");
            // With two replies the first, second and third request get replies 0, 1 and 1.
            const int n = served[key]++;
            return queue.at(qMin(n, int(queue.size()) - 1));
        });
        server.useAsApiBase();
    }
    // Turns a request into the key used by on(). The path is decoded first, so an id with a space
    // is written plainly in a test. The longer instance prefix must be tried before "/api/", which
    // it also starts with; otherwise "inst-1/" would stay in the key.
    static QString keyOf(const RecordedRequest& r)
    {
        QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(r.path));
        const QString prefix = QStringLiteral("/api/inst-1/");
        if (path.startsWith(prefix)) path = path.mid(prefix.size());
        else if (path.startsWith(u"/api/")) path = path.mid(5);
        return QString::fromLatin1(r.method) + u' ' + path;
    }
    // Replaces the queue of a key and starts it from its first reply, even in the middle of a
    // test. Requests already recorded stay recorded.
    void on(const QString& key, QList<CannedResponse> queue)
    {
        replies[key] = std::move(queue);
        served[key] = 0;
    }
    void on(const QString& key, int status, const QByteArray& body) { on(key, {CannedResponse::json(status, body)}); }
    // All requests to exactly this key since the server started, in order of arrival. "GET
    // contact-groups" therefore does not count the load of a single list such as "GET
    // contact-groups/l1". Setting new replies does not clear them, so later parts of a test count
    // on from earlier ones.
    QList<RecordedRequest> requestsTo(const QString& key) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (keyOf(r) == key) out << r;
        return out;
    }
};

// The rows are pasted in as JSON text, so a test can include broken ones. The total is given
// separately and need not match them.
QByteArray contactsPage(const QByteArray& rows, int total)
{
    return "{\"data\":[" + rows + "],\"total\":" + QByteArray::number(total) + "}";
}

// The members are JSON strings separated by commas, or empty for a list without any. All three
// values are filled in together, so a percent sign in one can't be taken for a place to fill.
QByteArray groupReply(const QByteArray& members, const char* name = "VIP", const char* description = "Best buyers")
{
    return QStringLiteral(R"({"group":{"_id":"g1","name":"%1","description":"%2","members":[%3]}})")
        .arg(QLatin1String(name), QLatin1String(description), QString::fromUtf8(members))
        .toUtf8();
}

// Makes lists l0, l1 and so on from firstId, with 0, 1 and 2 members in turn. The total goes in as
// raw JSON, which allows a number, a quoted text or, when empty, no such key at all.
QByteArray listsReply(int count, const QByteArray& total, int firstId = 0)
{
    QByteArrayList rows;
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral(R"({"_id":"l%1","name":"List %1","description":"","memberCount":%2})")
                    .arg(firstId + i)
                    .arg(i % 3)
                    .toUtf8();
    QByteArray body = "{\"data\":[" + rows.join(',') + "]";
    if (!total.isEmpty()) body += ",\"total\":" + total;
    return body + "}";
}

// The common ground of the picker, dialog, composer and lists tests: a signed-in store, the canned
// backend and a navigator with one route below whatever a test opens. Replies have to be set
// before a page is opened, because opening it sends its first request.
class BroadcastTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The instance id has to be the one in the prefix that keyOf strips, or no canned reply
        // would be found.
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        nav->show();
        nav->push(new QWidget, QStringLiteral("Home"));
        // The picker asks for the bands after its rows; this gives every test an answer without
        // any, so a test that doesn't care about them needs no reply of its own.
        backend.on("POST contacts/reputation", 200, R"({"bands":{}})");
    }
    void TearDown() override
    {
        // Dialogs a test has left open go first, while the window they were opened over still
        // exists.
        testutil::deleteDialogs();
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Waits for a bar with exactly this text. A bar already showing the same words meets it at
    // once, so use texts that differ between steps.
    bool snackSays(const QString& text)
    {
        return waitFor([&] { return snackText() == text; });
    }
    // The shown dialog of this kind (each names itself), waited for.
    template <class T>
    static T* shownDialog()
    {
        // Maps a dialog's class to the object name it is looked up by. A new kind of dialog needs
        // an entry here before this helper can ask for it by name. The cast gives null when the
        // dialog found is of another class.
        static const QHash<QByteArray, QString> names{{"GroupFormDialog", "groupFormDialog"},
                                                      {"PasteNumbersDialog", "pasteNumbersDialog"},
                                                      {"ModalDialog", QString()}};
        return qobject_cast<T*>(testutil::shownDialog(names.value(T::staticMetaObject.className())));
    }
    // Types into a search field as the operator would (the field reports edits, not set texts).
    static void type(CCSearchField* field, const QString& text)
    {
        field->controller()->setText(text);
        emit field->controller()->textEdited(text);
    }
    static void click(QAbstractButton* button)
    {
        // A failed ASSERT leaves just this helper and the test runs on, so check pointers the test
        // needs later by itself.
        ASSERT_TRUE(button);
        // The click is aimed at the middle of the button, which means nothing before the layout
        // has given it a size. Unlike calling click() on the button, this goes through real mouse
        // events.
        ASSERT_TRUE(waitFor([&] { return button->isVisible() && !button->rect().isEmpty(); }));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Taps the sheet's choice with this value.
    void chooseInSheet(const QString& value)
    {
        BottomSheet* sheet = nullptr;
        // The sheet opens some time after the tap that asked for it. Its choices carry the name
        // "sheet_" followed by their value, for example sheet_paste.
        ASSERT_TRUE(waitFor([&] { return (sheet = window.findChild<BottomSheet*>()) != nullptr; }));
        auto* button = sheet->findChild<QAbstractButton*>(QStringLiteral("sheet_") + value);
        ASSERT_TRUE(button);
        button->click();
    }
    // Waits until the current route is a page of this type and gives null if it never is, so
    // callers should check the result before use.
    template <class T>
    T* topPage()
    {
        T* page = nullptr;
        waitFor([&] { return (page = qobject_cast<T*>(nav->currentPage())) != nullptr; });
        return page;
    }
    // Opens the picker and returns once it is no longer loading, which includes a failed or an
    // empty load; a test that needs rows has to check the state. The route's future is kept for
    // reading what the picker gives back.
    ContactPickerPage* openPicker(const QStringList& preselected = {}, const QString& title = QStringLiteral("VIP"))
    {
        auto* picker = new ContactPickerPage(title, preselected, nullptr, 10);
        pickerRoute = nav->push(picker);
        EXPECT_TRUE(waitFor([&] { return picker->loadState() != ContactPickerPage::LoadState::Loading; }));
        return picker;
    }

    ScopedFakeStores stores;
    Backend backend;
    Navigator* nav = nullptr;
    QFuture<QVariant> pickerRoute;
};

// ---- the picker

TEST(NormalizePhone, KeepsALeadingPlusAndTheDigits)
{
    // A plus counts at the front, where spaces before it don't matter, and is dropped anywhere
    // else: "00 9 7+1" becomes 00971. A plus with no digit after it is no number and gives an
    // empty text.
    const QList<std::pair<QString, QString>> cases{
        {" +971 (50) 123-45.67 ", "+971501234567"},
        {"00 9 7+1", "00971"},
        {"9+71", "971"},
        {"+", ""},
        {"abc", ""},
        {"", ""},
        {"\u0661\u0662\u0663", ""},  // Arabic-Indic digits are not ASCII digits
        {"0", "0"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalizePhone(in), out) << in.toStdString();
}

TEST_F(BroadcastTest, PickerCleansTheServerRowsAndSortsThemIntoSections)
{
    // Thirteen rows, of which seven survive. Bobby has bob's number in another spelling and the
    // first row wins; rows without a digit, the number "0" and the bare 7 are dropped.
    backend.on("GET all-contacts", 200,
               contactsPage(R"({"name":"bob","username":"+1 555 0101"},)"
                            R"({"name":"Bobby again","username":"+1-555-0101"},)"
                            R"({"name":"No number"},{"name":"Empty","username":""},{"name":"Dots","username":"..."},)"
                            R"({"name":"Zero","username":"0"},)"
                            R"({"name":null,"shortName":"Shorty","username":"200"},)"
                            R"({"name":"","shortName":"Ignored","username":"300"},)"
                            R"({"name":"\u00c9mile","username":"400"},)"
                            R"({"name":"\u0633\u0627\u0631\u0629","username":"500"},)"
                            R"({"name":"alice","username":"600"},)"
                            R"(7,)"
                            R"({"name":"  Zed  ","username":"700"})",
                            11));
    ContactPickerPage* picker = openPicker();
    ASSERT_EQ(picker->loadState(), ContactPickerPage::LoadState::Ready);
    QStringList names;
    // A null name falls back to the short name, but an empty one does not and shows the number
    // instead, as for 300. Spaces around a name are cut.
    for (const PickedContact& c : picker->contacts()) names << c.name + "=" + c.phone;
    EXPECT_EQ(names, (QStringList{"bob=+15550101", "Shorty=200", "300=300", "\u00c9mile=400",
                                  "\u0633\u0627\u0631\u0629=500", "alice=600", "Zed=700"}));
    // A name is filed under its capital first letter when that is A to Z; everything else, such as
    // an accented or Arabic letter or a digit, goes under "#", which stands last. Within it the
    // order of the server is kept.
    const QList<std::pair<QString, QStringList>> expected{
        {"A", {"600"}}, {"B", {"+15550101"}}, {"S", {"200"}}, {"Z", {"700"}}, {"#", {"300", "400", "500"}}};
    EXPECT_EQ(picker->sections(), expected);
    EXPECT_EQ(picker->subtitleText(), "to \"VIP\"");

    // The bands arrive after the rows; a band outside the table shows nothing.
    EXPECT_TRUE(picker->listModel()->badgeOf("600").text.isEmpty());
    // The first load got a reply without bands. The new reply takes effect with the reload below.
    backend.on("POST contacts/reputation", 200, R"({"bands":{"600":"hot","200":"cold","700":"excluded","300":"lukewarm"}})");
    testutil::await(picker->_load());
    // The bands are a second request, so they may still be missing when the load itself has ended.
    ASSERT_TRUE(waitFor([&] { return !picker->bandOf("600").isEmpty(); }));
    EXPECT_EQ(picker->listModel()->badgeOf("600").text, "🔥 Active");
    EXPECT_EQ(picker->listModel()->badgeOf("200").text, "😴 Idle");
    EXPECT_EQ(picker->listModel()->badgeOf("700").color, AppColors::rose);
    EXPECT_TRUE(picker->listModel()->badgeOf("300").text.isEmpty());
    // Asks for the seven cleaned numbers and not for the thirteen rows. The last request is read
    // because the first load sent one too.
    const QJsonArray phones = bodyOf(backend.requestsTo("POST contacts/reputation").last()).value("phones").toArray();
    EXPECT_EQ(phones.size(), 7);
    EXPECT_EQ(phones.first().toString(), "+15550101");  // the server's order
}

TEST_F(BroadcastTest, PickerSearchSelectAllAndConfirmOrder)
{
    backend.on("GET all-contacts", 200,
               contactsPage(R"({"name":"Anna","username":"+971500000001"},{"name":"Ben","username":"+971500000002"},)"
                            R"({"name":"Annette","username":"+971500000003"},{"name":"Carl","username":"+971500000004"})",
                            4));
    // One preselected phone the server lists in another spelling, one it does not list at all.
    ContactPickerPage* picker = openPicker({"971500000004", "+44 7000"});
    // A preselected number that differs from a listed one just by its plus takes the server's
    // spelling. One the server doesn't list stays as it was given, spaces included, and still
    // counts in the button's label.
    EXPECT_EQ(picker->selected(), (QStringList{"+971500000004", "+44 7000"}));
    EXPECT_EQ(picker->confirmButton()->options().label, "Add 2 recipients");

    // Matches Anna and Annette whatever the case of the letters.
    type(picker->searchField(), "ANN");
    EXPECT_EQ(picker->query(), "") << "the search waits for the pause";
    ASSERT_TRUE(waitFor([&] { return picker->query() == "ANN"; }));
    EXPECT_EQ(picker->listModel()->shownRowCount(), 2);
    EXPECT_EQ(picker->selectAllRow()->options().label, "Select all results");
    // Adds the shown contacts that were not ticked behind those ticked before, and leaves ticks
    // outside the search alone.
    picker->_toggleAll();
    EXPECT_EQ(picker->selected(),
              (QStringList{"+971500000004", "+44 7000", "+971500000001", "+971500000003"}));
    picker->_toggleAll();  // all shown are ticked: unticks exactly those
    EXPECT_EQ(picker->selected(), (QStringList{"+971500000004", "+44 7000"}));

    type(picker->searchField(), "zzz");
    ASSERT_TRUE(waitFor([&] { return picker->query() == "zzz"; }));
    EXPECT_EQ(picker->noMatchText(), "No matches for \"zzz\"");
    picker->searchField()->options().onClear();
    EXPECT_EQ(picker->query(), "") << "clearing applies at once";
    EXPECT_EQ(picker->listModel()->shownRowCount(), 4);

    // The order of ticking is the order of the result. Written by last digit, the list grows from
    // 4, 44 to 4, 44, 2, 1; unticking 2 and ticking it again gives 4, 44, 1, 2, and 3 comes last.
    picker->_toggle("+971500000002");
    picker->_toggle("+971500000001");
    picker->_toggle("+971500000002");  // unticked and ticked again: to the end
    picker->_toggle("+971500000002");
    picker->_toggle("+971500000003");
    // Five are ticked: four get an avatar and the fifth becomes "+1 more".
    EXPECT_EQ(picker->avatarStackCount(), 4);
    EXPECT_EQ(picker->moreText(), "+1 more");
    picker->_confirm();
    testutil::await(pickerRoute);
    const auto picked = ContactPickerPage::resultOf(pickerRoute);
    ASSERT_TRUE(picked);
    QStringList got;
    for (const PickedContact& c : *picked) got << c.name + "=" + c.phone;
    // The number the server did not list has no name, so the number itself stands in for it.
    EXPECT_EQ(got, (QStringList{"Carl=+971500000004", "+44 7000=+44 7000", "Anna=+971500000001",
                                "Ben=+971500000002", "Annette=+971500000003"}));
}

TEST_F(BroadcastTest, PickerFailureKeepsTicksAndClosingGivesNothing)
{
    // Takes the place of the canned replies altogether. The status is 200 but the body can't be
    // read, which must count as a failed load and not as an empty one.
    backend.server.setHandler([](const RecordedRequest& r) {
        if (r.path.contains("all-contacts")) return CannedResponse{200, "not json", "text/html", {}};
        return CannedResponse::json(200, R"({"bands":{}})");
    });
    ContactPickerPage* picker = openPicker({"+1"});
    EXPECT_EQ(picker->loadState(), ContactPickerPage::LoadState::Error);
    // Ticks do not depend on the rows: they survive the failure here and the empty reply below.
    EXPECT_EQ(picker->selected(), QStringList{"+1"});
    EXPECT_EQ(picker->confirmButton()->options().label, "Add 1 recipient");

    backend.server.setHandler([](const RecordedRequest&) { return CannedResponse::json(200, contactsPage("", 0)); });
    testutil::await(picker->_load());
    EXPECT_EQ(picker->loadState(), ContactPickerPage::LoadState::Empty);
    EXPECT_EQ(picker->selected(), QStringList{"+1"});

    // Leaving with Esc has to differ from confirming: the result is absent, so the caller can keep
    // what it had.
    QTest::keyClick(picker, Qt::Key_Escape);
    testutil::await(pickerRoute);
    EXPECT_FALSE(ContactPickerPage::resultOf(pickerRoute));
}

TEST(PickerLook, AvatarColourAndSections)
{
    EXPECT_EQ(ContactPickerPage::_avatarColor(""), AppColors::gold);
    EXPECT_EQ(ContactPickerPage::_avatarColor("A"), AppColors::slate);  // 65 % 8 = 1
    // 66 % 8 = 2, the colour after slate.
    EXPECT_EQ(ContactPickerPage::_avatarColor("B"), AppColors::green);
    // A lower-case letter is raised before it is sorted in, and whatever is not A to Z goes under
    // "#".
    EXPECT_EQ(ContactPickerPage::sectionOf("alice"), "A");
    EXPECT_EQ(ContactPickerPage::sectionOf("+971"), "#");
    EXPECT_EQ(ContactPickerPage::sectionOf("\u00c9mile"), "#");
}

// ---- the dialogs

TEST_F(BroadcastTest, FormCreateSendsPickedThenPastedNumbersAndKeepsInputOnFailure)
{
    auto* host = new QWidget;
    nav->push(host);
    // The first submit is refused and the second accepted, so one dialog passes through both.
    backend.on("POST contact-groups",
               {CannedResponse::json(409, R"({"message":"A list named \"VIP\" already exists","error":"x"})"),
                CannedResponse::json(201, R"({"added":5,"invalid":0,"duplicates":2})")});
    backend.on("GET all-contacts", 200,
               contactsPage(R"({"name":"Anna","username":"+1 1"},{"name":"Ben","username":"+1 2"})", 2));
    // The future finishes when the dialog closes, so it stays open across the refused submit.
    QFuture<QVariant> result = GroupFormDialog::ask(host, std::nullopt);
    auto* dialog = shownDialog<GroupFormDialog>();
    ASSERT_TRUE(dialog);

    // A blank name sends nothing.
    dialog->nameField()->setText("   ");
    dialog->_submit();
    EXPECT_TRUE(snackSays("List name is required"));
    EXPECT_TRUE(backend.requestsTo("POST contact-groups").isEmpty());

    // Pick two contacts; the picker shows above the dialog, which steps aside meanwhile.
    dialog->nameField()->setText("  VIP ");
    // A real click, as the row must be visible and laid out for the operator to reach it.
    click(dialog->pickerRow());
    auto* picker = topPage<ContactPickerPage>();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(waitFor([&] { return picker->loadState() == ContactPickerPage::LoadState::Ready; }));
    EXPECT_EQ(picker->subtitleText(), "to \"VIP\"");
    // Ben is ticked before Anna. The numbers are the cleaned ones, "+1 2" having become +12, and
    // this order shows again in the body sent.
    picker->_toggle("+12");
    picker->_toggle("+11");
    picker->_confirm();
    // The dialog comes back by itself once the picker has closed, with the picked contacts taken
    // over.
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible() && dialog->picked().size() == 2; }));
    EXPECT_EQ(dialog->pickerRowText(), "2 selected \u00b7 tap to edit");
    EXPECT_EQ(dialog->chips().size(), 2);

    // Mode 1 is the segment for pasted numbers and 0 the one for contacts.
    dialog->_setRecipientMode(1);
    dialog->pasteField()->setText("  +44 1, +44 2\n+44 3  ");
    dialog->descriptionField()->setText(" Top ");
    dialog->_submit();
    // Checked right after the submit, before the event loop can bring the reply: while saving, the
    // dialog can't be dismissed, so a refusal always finds the input still there.
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_FALSE(dialog->isDismissible());
    EXPECT_EQ(dialog->saveButton()->options().label, "Saving\u2026");
    ASSERT_TRUE(snackSays("A list named \"VIP\" already exists"));
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isDismissible());
    EXPECT_EQ(dialog->picked().size(), 2);
    // The field keeps the text exactly as typed; trimming is applied to what is sent and not to
    // the field.
    EXPECT_EQ(dialog->pasteField()->text(), "  +44 1, +44 2\n+44 3  ");

    dialog->_setRecipientMode(0);  // both pieces go whichever segment shows
    dialog->_submit();
    ASSERT_TRUE(waitFor([&] { return result.isFinished(); }));
    EXPECT_TRUE(GroupFormDialog::saved(result));
    // Counts of zero are left out, so the 0 invalid does not appear.
    EXPECT_EQ(snackText(), "Broadcast list created \u2022 5 added, 2 duplicate");
    const QList<RecordedRequest> sent = backend.requestsTo("POST contact-groups");
    ASSERT_EQ(sent.size(), 2);
    // The picked numbers come first, one per line in the order of ticking, then the pasted text
    // with just its ends trimmed. The bytes are compared, so the order of the keys counts too; a
    // QJsonObject would have put "description" before "name".
    EXPECT_EQ(sent.last().body, R"({"name":"VIP","description":"Top","numbers":"+12\n+11\n+44 1, +44 2\n+44 3"})");
}

TEST_F(BroadcastTest, FormWithoutNumbersLeavesTheKeyOutAndEditSendsNameAndDescription)
{
    auto* host = new QWidget;
    nav->push(host);
    backend.on("POST contact-groups", 201, R"({"message":"List created"})");
    // The id holds a space on purpose. It has to travel encoded in the path, and the key is
    // matched after decoding.
    backend.on("PUT contact-groups/g 1", 200, R"({"message":"List updated"})");
    QFuture<QVariant> created = GroupFormDialog::ask(host, std::nullopt);
    auto* dialog = shownDialog<GroupFormDialog>();
    dialog->nameField()->setText("Real estate");
    dialog->_submit();
    ASSERT_TRUE(waitFor([&] { return created.isFinished(); }));
    EXPECT_EQ(snackText(), "Broadcast list created");
    // With nothing picked or pasted there is no "numbers" key at all, while an empty description
    // is still sent.
    EXPECT_EQ(backend.requestsTo("POST contact-groups").value(0).body, R"({"name":"Real estate","description":""})");

    ContactGroup group;
    group.id = "g 1";
    group.name = "Old";
    group.description = "Gone soon";
    QFuture<QVariant> edited = GroupFormDialog::ask(host, group);
    auto* edit = shownDialog<GroupFormDialog>();
    EXPECT_EQ(edit->windowTitle(), "Edit broadcast list");
    EXPECT_EQ(edit->saveButton()->options().label, "Save");
    // Editing covers the name and the description; the choice between contacts and pasted numbers
    // is not built, so callers must expect null here.
    EXPECT_FALSE(edit->segments());
    EXPECT_EQ(edit->nameField()->text(), "Old");
    edit->descriptionField()->setText("");
    edit->nameField()->setText("New");
    edit->_submit();
    ASSERT_TRUE(waitFor([&] { return edited.isFinished(); }));
    EXPECT_TRUE(GroupFormDialog::saved(edited));
    EXPECT_EQ(snackText(), "Broadcast list updated");
    // The emptied description goes out as an empty text and is not left out, so the request says
    // that it was cleared.
    EXPECT_EQ(backend.requestsTo("PUT contact-groups/g 1").value(0).body, R"({"name":"New","description":""})");

    // Cancel gives false; Esc gives nothing.
    QFuture<QVariant> cancelled = GroupFormDialog::ask(host, group);
    click(shownDialog<GroupFormDialog>()->cancelButton());
    ASSERT_TRUE(waitFor([&] { return cancelled.isFinished(); }));
    // Cancel finishes with a value, false, which tells it apart from a dialog that ends without
    // any.
    EXPECT_EQ(cancelled.result(), QVariant(false));
}

TEST(GroupFormText, SuccessTextTable)
{
    GroupFormDialog dialog(nullptr, std::nullopt);
    // Without "added" the text has no counts, yet an added of 0 is stated. Invalid and duplicate
    // counts appear when they are above 0, and a count sent as text is read as a number.
    const QList<std::pair<QByteArray, QString>> cases{
        {R"({})", "Broadcast list created"},
        {R"({"added":0})", "Broadcast list created \u2022 0 added"},
        {R"({"added":3,"invalid":1,"duplicates":0})", "Broadcast list created \u2022 3 added, 1 invalid"},
        {R"({"added":"4","invalid":2,"duplicates":1})", "Broadcast list created \u2022 4 added, 2 invalid, 1 duplicate"},
    };
    for (const auto& [reply, text] : cases)
        EXPECT_EQ(dialog.successText(QJsonDocument::fromJson(reply).object()), text) << reply.constData();
}

TEST_F(BroadcastTest, PasteDialogGivesTheTrimmedTextOrNothing)
{
    QFuture<QVariant> added = PasteNumbersDialog::ask(nav);
    auto* dialog = shownDialog<PasteNumbersDialog>();
    ASSERT_TRUE(dialog);
    // The operator can paste at once, so the field must take the focus without a click. Focus
    // arrives with the window's events, hence the wait.
    EXPECT_TRUE(waitFor([&] { return dialog->field()->input()->hasFocus(); }));
    dialog->field()->setText("\n  +1 2, 3  \n");
    click(dialog->addButton());
    ASSERT_TRUE(waitFor([&] { return added.isFinished(); }));
    // The blank lines and spaces around the text go, those inside it stay; splitting it into
    // numbers is not the dialog's work.
    EXPECT_EQ(PasteNumbersDialog::resultOf(added), std::optional<QString>("+1 2, 3"));

    QFuture<QVariant> cancelled = PasteNumbersDialog::ask(nav);
    click(shownDialog<PasteNumbersDialog>()->cancelButton());
    ASSERT_TRUE(waitFor([&] { return cancelled.isFinished(); }));
    // Cancelling gives no text at all, so the caller can tell it from a pasted one.
    EXPECT_FALSE(PasteNumbersDialog::resultOf(cancelled));
}

// ---- the composer

class ComposerTest : public BroadcastTest {
protected:
    // Opens list g1 under a name that differs from the one in the reply, with the clock fixed at
    // 13:07, and waits for the load to end, well or badly. The members given here are used when no
    // reply for the list has been set: after a first call in the same test they are ignored, so
    // set the reply with on() to change them.
    SendComposerPage* openComposer(const QByteArray& members = R"("+971500000001")")
    {
        if (!backend.replies.contains("GET contact-groups/g1")) backend.on("GET contact-groups/g1", 200, groupReply(members));
        auto* page = new SendComposerPage("g1", "Stale name", nullptr, [] { return QTime(13, 7); });
        route = nav->push(page);
        EXPECT_TRUE(waitFor([&] { return !page->isLoadingGroup(); }));
        return page;
    }
    // The result of the composer opened last. Each call to openComposer replaces it.
    QFuture<QVariant> route;
};

TEST(ComposerText, BubbleTimesAndCounts)
{
    // Minutes keep their leading zero and hours don't. Hour 0 reads as 12 AM, 12 as 12 PM, and 13
    // as 1 PM.
    const QList<std::pair<QTime, QString>> times{{QTime(0, 5), "12:05 AM"}, {QTime(0, 30), "12:30 AM"},
                                                 {QTime(9, 5), "9:05 AM"},  {QTime(12, 0), "12:00 PM"},
                                                 {QTime(13, 7), "1:07 PM"}, {QTime(23, 59), "11:59 PM"}};
    for (const auto& [t, text] : times) EXPECT_EQ(SendComposerPage::_now(t), text);
    // "added" is always stated, as 0 when the reply lacks it; the other two counts appear when
    // they are above 0.
    const QList<std::pair<QByteArray, QString>> counts{
        {R"({})", "0 added"},
        {R"({"added":2,"alreadyPresent":0,"invalid":1})", "2 added, 1 invalid"},
        {R"({"added":3,"alreadyPresent":1})", "3 added, 1 already in list"},
    };
    for (const auto& [reply, text] : counts)
        EXPECT_EQ(SendComposerPage::addedText(QJsonDocument::fromJson(reply).object()), text);
}

TEST_F(ComposerTest, HeaderAndHintsFollowTheMemberCount)
{
    // The reply has an "error" but no "message", so the general wording is shown and the server's
    // own text stays hidden.
    backend.on("GET contact-groups/g1", {CannedResponse::json(500, R"({"error":"not shown"})")});
    SendComposerPage* failed = openComposer();
    EXPECT_TRUE(snackSays("Failed to load list"));
    // The name handed to the constructor stands in until a load succeeds.
    EXPECT_EQ(failed->titleText(), "Stale name");
    EXPECT_EQ(failed->subtitleText(), "broadcast \u00b7 0 recipients");
    // Without a list the area says the load failed, not that the list has no one in it.
    EXPECT_EQ(failed->bannerText(), "");
    EXPECT_EQ(failed->hintText(), "");
    ASSERT_TRUE(failed->failureView());
    EXPECT_TRUE(failed->failureView()->isVisible());
    EXPECT_EQ(failed->failureView()->options().message, "Failed to load list");
    EXPECT_FALSE(failed->renameButton()->isVisible());
    failed->input()->setPlainText("hello");
    // Text alone is not enough to send: without a loaded list the button stays off.
    EXPECT_FALSE(failed->sendButton()->isEnabled());
    // "Try again" loads it; once it has come, the list's own hint stands where the failure stood.
    backend.on("GET contact-groups/g1", 200, groupReply(""));
    // The action is handed out as a plain widget, so it is cast to a button to be clicked.
    qobject_cast<QAbstractButton*>(failed->failureView()->action())->click();
    ASSERT_TRUE(waitFor([&] { return failed->group().has_value(); }));
    EXPECT_FALSE(failed->failureView()->isVisible());
    EXPECT_EQ(failed->hintText(), "This list has no recipients yet. Tap the header to add members before sending.");
    nav->pop();

    // Exactly one member reads "recipient"; none and two read "recipients".
    for (const auto& [members, count] : QList<std::pair<QByteArray, QString>>{
             {R"("+1")", "1 recipient"}, {"", "0 recipients"}, {R"("+1","+2")", "2 recipients"}}) {
        // Sets the reply anew for each count, as openComposer would otherwise keep the one already
        // there.
        backend.on("GET contact-groups/g1", 200, groupReply(members));
        SendComposerPage* page = openComposer();
        EXPECT_EQ(page->titleText(), "VIP");
        EXPECT_EQ(page->subtitleText(), "broadcast \u00b7 " + count);
        EXPECT_EQ(page->bannerText(), "Broadcasting to " + count);
        // The note about missing members stands just when the list has none.
        EXPECT_EQ(page->membersNote().isEmpty(), !members.isEmpty());
        nav->pop();
    }
}

TEST_F(ComposerTest, SendsATextAndAFileWithItsCaptionInOneRequest)
{
    // The first text is accepted; the 400 is kept for the refused send at the end of the test.
    backend.on("POST contact-groups/g1/send", {CannedResponse::json(200, R"({"message":"ok"})"),
                                               CannedResponse::json(400, R"({"message":"This list has no members"})")});
    backend.on("POST contact-groups/g1/send-media", 200, R"({"message":"ok"})");
    SendComposerPage* page = openComposer();

    // Spaces alone do not count as a message.
    page->input()->setPlainText("   ");
    EXPECT_FALSE(page->sendButton()->isEnabled());
    page->input()->setPlainText("  Hello all  ");
    ASSERT_TRUE(page->sendButton()->isEnabled());
    click(page->sendButton());
    // The field is emptied at the click, without waiting for the reply.
    EXPECT_EQ(page->input()->toPlainText(), "");
    ASSERT_TRUE(waitFor([&] { return page->bubbles().value(0).status == SendComposerPage::Status::Sent; }));
    // The bubble shows the text as it was sent, trimmed at both ends, with the time from the fixed
    // clock.
    EXPECT_EQ(page->bubbles()[0].text, "Hello all");
    EXPECT_EQ(page->bubbles()[0].time, "1:07 PM");
    const RecordedRequest text = backend.requestsTo("POST contact-groups/g1/send").value(0);
    EXPECT_EQ(text.body, R"({"message":"Hello all"})");
    // The interval travels in the query and not in the body, for texts as for files below.
    EXPECT_EQ(text.queryValue("interval"), "10");

    // A file picked as a document, sent with the typed text as its caption.
    QTemporaryDir dir;
    const QString path = dir.filePath("menu.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 fake");
    file.close();
    ScopedFakePickers pickers;
    // The file picker will answer with this path, so no system dialog opens.
    pickers.pickers.results = {FakePickers::files({path})};
    click(page->addMediaButton());
    chooseInSheet("document");
    ASSERT_TRUE(waitFor([&] { return page->attachment().has_value(); }));
    EXPECT_TRUE(page->attachmentPreview()->isVisible());
    // An attachment can be sent by itself: the field is still empty here.
    EXPECT_TRUE(page->sendButton()->isEnabled());
    page->input()->setPlainText(" Our menu ");
    page->_send();
    // Like the text, the attachment leaves the input bar as soon as the send starts.
    EXPECT_FALSE(page->attachment());
    ASSERT_TRUE(waitFor([&] { return page->bubbles().value(1).status == SendComposerPage::Status::Sent; }));
    const QList<RecordedRequest> media = backend.requestsTo("POST contact-groups/g1/send-media");
    ASSERT_EQ(media.size(), 1);
    // The one request counted is the text from before.
    EXPECT_EQ(backend.requestsTo("POST contact-groups/g1/send").size(), 1) << "no separate text message";
    EXPECT_EQ(media[0].queryValue("interval"), "10");
    const auto parts = parseMultipart(media[0].header("content-type"), media[0].body);
    ASSERT_TRUE(parts);
    // The caption comes first and the file's bytes second, and the caption is trimmed.
    ASSERT_EQ(parts->size(), 2);
    EXPECT_EQ((*parts)[0].data, "Our menu");
    EXPECT_EQ((*parts)[1].data, "%PDF-1.4 fake");
    EXPECT_EQ(page->bubbles()[1].text, "Our menu");

    // A refused send: the bubble fails and says so; the field stays empty.
    page->input()->setPlainText("again");
    page->_send();
    ASSERT_TRUE(waitFor([&] { return page->bubbles().value(2).status == SendComposerPage::Status::Failed; }));
    EXPECT_EQ(snackText(), "This list has no members");
    // A failed send does not put its text back into the field; it stays readable in the failed
    // bubble.
    EXPECT_EQ(page->input()->toPlainText(), "");
}

TEST_F(ComposerTest, ALongTextShowsEveryLineOfItsBubble)
{
    backend.on("POST contact-groups/g1/send", 200, R"({"message":"ok"})");
    SendComposerPage* page = openComposer();
    const QString text = QStringLiteral("Regulars: a free hand massage with every booking this week, and a second one for a friend "
                                        "who books with you. Reply to this message to choose your day and time.");
    page->input()->setPlainText(text);
    page->_send();
    ASSERT_TRUE(waitFor([&] { return page->bubbles().value(0).status == SendComposerPage::Status::Sent; }));
    QLabel* shown = page->findChild<QLabel*>(QStringLiteral("bubbleText"));
    ASSERT_TRUE(shown);
    // The bubble gets its final width and height when the layouts have run, so measuring has to
    // wait for them.
    testutil::spin(50);
    // A bubble may take up to 78 percent of the window's width.
    EXPECT_LE(shown->width(), int(page->window()->width() * 0.78));
    // A label that wraps can be given too little height by its layout. heightForWidth is what the
    // text needs at the width it really got.
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "no line of the text is cut off";
    EXPECT_GE(shown->height(), 2 * shown->fontMetrics().lineSpacing()) << "the long text wraps";
}

TEST_F(ComposerTest, TheMessageFieldShowsItsHintAndEveryLineAndSnackBarsStayOffTheInputBar)
{
    CommandCenterTheme::apply(*qApp);  // the theme's padding and border for every QPlainTextEdit
    SendComposerPage* page = openComposer();
    QPlainTextEdit* input = page->input();
    // The field sits two levels below the panel that draws the box.
    auto* box = qobject_cast<CCPanel*>(input->parentWidget()->parentWidget());
    ASSERT_TRUE(box);
    // The theme styles all plain text fields; inside the box that padding would come on top of the
    // box's own and push lines out of view.
    EXPECT_EQ(input->contentsMargins(), QMargins()) << "a field inside the box's field";
    EXPECT_EQ(input->placeholderText(), "Type a message");
    for (const QString& text : {QString(), QStringLiteral("Hello"), QStringLiteral("one\ntwo\nthree"),
                                QStringLiteral("1\n2\n3\n4\n5")}) {
        SCOPED_TRACE(text.toStdString());
        input->setFocus();
        input->setPlainText(text);
        // With the cursor in the last line, a field too small for its text would have scrolled. A
        // scroll position of 0 therefore means that all the lines fit.
        input->moveCursor(QTextCursor::End);
        // The box grows with the field once the layouts have run.
        waitFor([&] { return box->child()->height() >= input->height(); });
        EXPECT_EQ(input->verticalScrollBar()->value(), 0);
        // An empty field still has one line; four line breaks make five.
        EXPECT_EQ(testutil::lineRects(input, &window).size(), std::max<qsizetype>(1, text.count('\n') + 1));
        // -1 means that no line is hidden by the box.
        EXPECT_EQ(testutil::firstHiddenLine(input, box), -1);
    }

    // A bar stands above the input bar, and what it covers still takes clicks.
    ccSnack(page, QStringLiteral("Failed to send"), SnackTone::Error);
    SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(bar);
    for (QWidget* control : std::initializer_list<QWidget*>{input, page->sendButton(), page->addMediaButton()})
        EXPECT_FALSE(bar->geometry().intersects(testutil::shownRect(control, &window))) << control->objectName().toStdString();
    // childAt passes over widgets that let the mouse through, so it finds what a click at the
    // middle of the bar would reach. That must be a widget under the bar, neither the bar nor a
    // part of it.
    QWidget* hit = window.childAt(bar->geometry().center());
    EXPECT_TRUE(hit && hit != bar && !bar->isAncestorOf(hit)) << "the bar took the click";
}

TEST_F(ComposerTest, AListWithoutMembersOnlySaysSo)
{
    SendComposerPage* page = openComposer("");
    page->input()->setPlainText("hi");
    // The button stays on for a list without members; the reason is given on pressing it, and the
    // text is kept for sending later.
    ASSERT_TRUE(page->sendButton()->isEnabled());
    page->_send();
    EXPECT_TRUE(snackSays("Add members before sending"));
    EXPECT_EQ(page->input()->toPlainText(), "hi");
    EXPECT_TRUE(page->bubbles().isEmpty());
    EXPECT_TRUE(backend.requestsTo("POST contact-groups/g1/send").isEmpty());
}

TEST_F(ComposerTest, MembersAddAndRemoveMarkTheListChanged)
{
    // The composer loads the list again after members were added, and the second reply then has
    // the third member.
    backend.on("GET contact-groups/g1", {CannedResponse::json(200, groupReply(R"("971 500 000 001","+44")")),
                                         CannedResponse::json(200, groupReply(R"("971 500 000 001","+44","+45")"))});
    // The pasted number is refused and the picked ones are accepted.
    backend.on("POST contact-groups/g1/members", {CannedResponse::json(500, R"({})"),
                                                  CannedResponse::json(200, R"({"added":1,"alreadyPresent":2})")});
    backend.on("DELETE contact-groups/g1/members", 200, R"({"message":"ok"})");
    backend.on("GET all-contacts", 200, contactsPage(R"({"name":"Anna","username":"+971500000001"})", 1));
    SendComposerPage* page = openComposer();
    // The chips keep the stored spelling, spaces included.
    EXPECT_EQ(page->memberChips(), (QStringList{"971 500 000 001", "+44"}));

    // Paste: a refusal changes nothing.
    click(qobject_cast<QAbstractButton*>(page->addMembersAction()));
    chooseInSheet("paste");
    auto* paste = shownDialog<PasteNumbersDialog>();
    paste->field()->setText(" +45 ");
    click(paste->addButton());
    // The refusal carries no message, so the general wording is shown.
    ASSERT_TRUE(snackSays("Failed to add numbers"));
    EXPECT_FALSE(page->changed());

    // The picker opens with the members ticked in its form; confirming sends them all again.
    click(qobject_cast<QAbstractButton*>(page->addMembersAction()));
    chooseInSheet("contacts");
    auto* picker = topPage<ContactPickerPage>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitFor([&] { return picker->loadState() == ContactPickerPage::LoadState::Ready; }));
    // The stored "971 500 000 001" is recognised as the contact +971500000001 and takes its
    // spelling; +44 is no contact and stays as it is.
    EXPECT_EQ(picker->selected(), (QStringList{"+971500000001", "+44"}));
    picker->_confirm();
    ASSERT_TRUE(snackSays("1 added, 2 already in list"));
    // The members already in the list are sent along, one per line. It is the backend that sorts
    // them out, as the "2 already in list" in the message shows.
    EXPECT_EQ(bodyOf(backend.requestsTo("POST contact-groups/g1/members").last()).value("numbers").toString(),
              "+971500000001\n+44");
    EXPECT_TRUE(page->changed());
    ASSERT_TRUE(waitFor([&] { return page->memberChips().size() == 3; }));

    // Takes the number as stored, and the request must name that very spelling, not a cleaned one,
    // or the backend could not match it.
    page->_removeMember("971 500 000 001");
    ASSERT_TRUE(snackSays("Removed 971 500 000 001"));
    EXPECT_EQ(backend.requestsTo("DELETE contact-groups/g1/members").value(0).body, R"({"numbers":["971 500 000 001"]})");

    // Leaving by Esc ends the route with the flag.
    QTest::keyClick(page, Qt::Key_Escape);
    // The value tells the page below that its rows are out of date.
    EXPECT_EQ(testutil::await(route), QVariant(true));
}

TEST_F(ComposerTest, ALongListPaintsItsMembersAndACrossRemovesOne)
{
    // Makes numbers from +971510000000 upwards. The third is replaced when there are at least
    // three; in its raw string the backslash and t stay as the JSON escape for a tab.
    const auto membersOf = [](int count) {
        QByteArrayList numbers;
        for (int i = 0; i < count; ++i) numbers << "\"+9715" + QByteArray::number(10000000 + i) + "\"";
        // One stored with a tab, which its chip shows as a space.
        if (count > 2) numbers[2] = R"("+9715\t10000002")";
        return numbers.join(',');
    };
    backend.on("GET contact-groups/g1", 200, groupReply(membersOf(3)));
    // The measure for the comparison below: the number of widgets in a composer with three
    // members.
    const int widgetsForThree = int(openComposer()->findChildren<QWidget*>().size());
    nav->pop();

    backend.on("GET contact-groups/g1", 200, groupReply(membersOf(1500)));
    backend.on("DELETE contact-groups/g1/members", 200, R"({"message":"ok"})");
    SendComposerPage* page = openComposer();
    ASSERT_EQ(page->memberChips().size(), 1500);
    // The chips are painted by one view. A widget for each member would make a list of this length
    // slow to open.
    EXPECT_EQ(int(page->findChildren<QWidget*>().size()), widgetsForThree) << "no widget per member";
    ChipFlowView* members = page->membersView();
    ASSERT_TRUE(waitFor([&] { return members->height() == 168; })) << "the strip stops at its cap and scrolls";

    EXPECT_EQ(page->memberChips().value(2), "+9715 10000002");
    // The cross has no place until the chips have been laid out. The click goes to the viewport,
    // since that is where the view paints and takes its mouse events.
    ASSERT_TRUE(waitFor([&] { return !members->removeRect(2).isEmpty(); }));
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->removeRect(2).center());
    ASSERT_TRUE(waitFor([&] { return !backend.requestsTo("DELETE contact-groups/g1/members").isEmpty(); }));
    // The chip shows a space but the request carries the tab: what is removed is the stored text
    // and not the shown one.
    EXPECT_EQ(backend.requestsTo("DELETE contact-groups/g1/members").value(0).body, R"({"numbers":["+9715\t10000002"]})")
        << "the member as stored";
    EXPECT_TRUE(waitFor([&] { return page->changed(); }));
}

TEST_F(ComposerTest, EveryWayOfLeavingGivesAValueAndDeleteGivesTrue)
{
    SendComposerPage* page = openComposer();
    // A pop from outside gives no value of its own, yet the route must still end with the changed
    // flag, false here.
    nav->pop();  // a pop without a value, as a shell would
    EXPECT_EQ(testutil::await(route), QVariant(false));

    backend.on("PUT contact-groups/g1", 200, R"({"message":"List updated"})");
    // A new page with a new route; the flag starts at false again.
    page = openComposer();
    page->_edit();
    auto* form = shownDialog<GroupFormDialog>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->nameField()->text(), "VIP");
    // Saved without touching a field: a successful save counts as a change even when the texts are
    // the same.
    form->_submit();
    ASSERT_TRUE(waitFor([&] { return page->changed(); }));
    click(page->backButton());
    EXPECT_EQ(testutil::await(route), QVariant(true));

    // The first deletion is refused and must leave the page open, as the second goes through the
    // same page.
    backend.on("DELETE contact-groups/g1", {CannedResponse::json(500, R"({"message":"Try later"})"),
                                            CannedResponse::json(200, R"({"message":"List deleted"})")});
    page = openComposer();
    for (const char* expected : {"Try later", "List deleted"}) {
        page->_delete();
        auto* confirm = shownDialog<ModalDialog>();
        ASSERT_TRUE(confirm);
        // The request goes out when the question is confirmed and not when _delete is called.
        click(confirm->findChild<QAbstractButton*>("confirmButton"));
        ASSERT_TRUE(snackSays(expected));
    }
    // No step back is needed here: the successful deletion closes the page itself.
    EXPECT_EQ(testutil::await(route), QVariant(true));
}

// ---- the lists page

class ListsPageTest : public BroadcastTest {
protected:
    // Opens the lists page and returns when its first load has ended, whether with rows or with a
    // failure; tests that need rows check for them.
    ContactGroupsPage* openLists()
    {
        auto* page = new ContactGroupsPage(false);
        nav->push(page);
        EXPECT_TRUE(waitFor([&] { return !page->isLoading(); }));
        return page;
    }
};

TEST(ListsPage, ReadsTheTotalAsTheBackendSpellsIt)
{
    // A total may come as a number or as text, and a fraction is cut to 2. An unreadable text
    // falls back to the number of rows, 3 here, while a missing total gives 0.
    const QList<std::pair<QByteArray, qint64>> cases{
        {listsReply(2, "50"), 50}, {listsReply(2, "51"), 51}, {listsReply(2, "\"120\""), 120},
        {listsReply(2, "2.5"), 2}, {listsReply(3, "\"many\""), 3}, {listsReply(2, ""), 0},
    };
    for (const auto& [body, total] : cases) {
        QJsonObject reply = QJsonDocument::fromJson(body).object();
        // These bodies skip the transport, so the mark of a good reply that readPage looks for is
        // added by hand.
        reply.insert("_ok", true);
        const auto page = ContactGroupsPage::readPage(reply);
        EXPECT_TRUE(page.ok);
        EXPECT_EQ(page.total, total) << body.constData();
    }
    // A reply that cannot be read, or whose list holds no list, is a failure and never an empty page.
    for (const QByteArray& bad : {QByteArray(R"({"data":"nope"})"), QByteArray(R"({"data":[1,"x"],"total":2})"),
                                  QByteArray(R"({"data":[{"name":"A","size":1e400}],"total":1})")}) {
        // Goes through the transport's own decoding with status 200, so the failure can come from
        // the body alone: a list that is text, rows that are no objects, and a number too large
        // for a double.
        HttpResponse response;
        response.received = true;
        response.status = 200;
        response.body = bad;
        EXPECT_FALSE(ContactGroupsPage::readPage(ApiTransport::_decodeResponse(response)).ok) << bad.constData();
    }
}

TEST_F(ListsPageTest, PagerShowsPastOnePageAndMovesBetweenPages)
{
    for (const auto& [total, shown, pages] :
         QList<std::tuple<QByteArray, bool, int>>{{"50", false, 1}, {"0", false, 1}, {"51", true, 2}, {"\"120\"", true, 3}}) {
        backend.on("GET contact-groups", 200, listsReply(3, total));
        ContactGroupsPage* page = openLists();
        // The pager needs more than one page of 50: 50 fit on one, 51 need two and 120 need three.
        // A total of 0 still counts as one page.
        EXPECT_EQ(page->pagerShown(), shown) << total.constData();
        EXPECT_EQ(page->totalPages(), pages);
        nav->pop();
    }
    // The first page, the second page with its single row, and a failure for the way back.
    backend.on("GET contact-groups", {CannedResponse::json(200, listsReply(50, "51")),
                                      CannedResponse::json(200, listsReply(1, "51", 50)),
                                      CannedResponse::json(500, R"({"message":"Down"})")});
    ContactGroupsPage* page = openLists();
    EXPECT_EQ(page->pagerText(), "Page 1 of 2 \u00b7 51 total");
    EXPECT_FALSE(page->previousButton()->isEnabled());
    EXPECT_TRUE(page->nextButton()->isEnabled());
    click(page->nextButton());
    // Both conditions are needed: the page may be idle before the load has begun, and the number
    // alone does not say that the rows have come.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->page() == 2; }));
    EXPECT_EQ(backend.requestsTo("GET contact-groups").last().queryValue("page"), "2");
    EXPECT_EQ(backend.requestsTo("GET contact-groups").last().queryValue("pageSize"), "50");
    EXPECT_EQ(page->shownRows().size(), 1);
    EXPECT_FALSE(page->nextButton()->isEnabled());
    // A failed load keeps the rows and the page they came from.
    click(page->previousButton());
    ASSERT_TRUE(snackSays("Down"));
    // Page 1 was asked for but never came, so the number has to go on matching the rows on the
    // screen.
    EXPECT_EQ(page->page(), 2);
    EXPECT_EQ(page->groups().size(), 1);
}

TEST_F(ListsPageTest, ALongNameIsCutOnOneLineAndAnArabicListReadsFromTheRight)
{
    window.resize(420, 760);
    // The name holds a control character and a line break, either of which could spoil a label of
    // one line.
    const QString longName = QStringLiteral("Customers who asked about the winter collection and the spring sale") +
                             QStringLiteral("\u0007\nof 2025");
    const QJsonArray rows{
        QJsonObject{{"_id", "l1"}, {"name", longName}, {"description", "Every buyer"}, {"memberCount", 2}},
        QJsonObject{{"_id", "l2"}, {"name", QStringLiteral("عملاء المعرض")}, {"description", QStringLiteral("وصف القائمة")},
                    {"memberCount", 1}},
        QJsonObject{{"_id", "l3"}, {"name", "Short"}, {"description", ""}, {"memberCount", 0}},
    };
    backend.on("GET contact-groups", 200, QJsonDocument(QJsonObject{{"data", rows}, {"total", 3}}).toJson());
    ContactGroupsPage* page = openLists();
    ASSERT_EQ(page->shownRows().size(), 3);
    // Lets the layouts run, since the positions below are read straight away.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), 420) << "a long name widened the window";
    // The row with the short name gives the edge the others are held to; a long name that pushed
    // its row wider would differ from it.
    const int right = page->shownRows().value(2)->mapTo(page, QPoint(page->shownRows().value(2)->width(), 0)).x();
    for (CCPanel* row : page->shownRows()) {
        EXPECT_EQ(row->mapTo(page, QPoint(row->width(), 0)).x(), right) << "every row keeps its right edge";
        EXPECT_LE(right, page->width());
    }
    auto* name = qobject_cast<StyledLabel*>(page->shownRows().value(0)->findChild<QLabel*>("groupName"));
    ASSERT_TRUE(name);
    // The control character and the line break together have become one space. The label's text is
    // the full name, and the cut concerns how it is shown.
    EXPECT_EQ(name->text(), "Customers who asked about the winter collection and the spring sale of 2025");
    EXPECT_EQ(name->height(), name->fontMetrics().height()) << "one line";
    EXPECT_LT(name->mapTo(page, QPoint(name->width(), 0)).x(), right) << "the name is cut inside its row";

    // An Arabic list: its name, description and pill all stand at the right of their column.
    CCPanel* arabic = page->shownRows().value(1);
    auto* arabicName = arabic->findChild<QLabel*>("groupName");
    auto* pill = arabic->findChild<CCPill*>("memberPill");
    QWidget* column = arabicName->parentWidget();
    EXPECT_EQ(column->layoutDirection(), Qt::RightToLeft);
    // right() of a rectangle is its last pixel, one less than its left plus its width, so the edge
    // of the column is its width - 1.
    EXPECT_EQ(pill->geometry().right(), column->width() - 1) << "the pill at the right";
    const QImage picture = arabicName->grab().toImage();
    int firstInk = picture.width();
    // Goes through the columns of the picture from the left until one has a pixel darker than 120,
    // which is where the letters begin. The outer loop stops as soon as firstInk has changed.
    for (int x = 0; x < picture.width() && firstInk == picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (qGray(picture.pixel(x, y)) < 120) {
                firstInk = x;
                break;
            }
    EXPECT_GT(firstInk, picture.width() / 2) << "the name starts at the right";
}

TEST_F(ListsPageTest, SearchFiltersTheLoadedPageOnly)
{
    backend.on("GET contact-groups", 200,
               R"({"total":3,"data":[{"_id":"a","name":"Real estate","memberCount":1},)"
               R"({"_id":"b","name":"Other","description":"for the test crowd","memberCount":0},)"
               R"({"_id":"c","name":"Two words","memberCount":2}]})");
    ContactGroupsPage* page = openLists();
    // The requests made so far, to be compared after all the searching.
    const int requests = int(backend.server.requests.size());
    const auto ids = [&] {
        QStringList out;
        for (const ContactGroup& g : page->filteredGroups()) out << g.id;
        return out;
    };
    type(page->searchField(), "EST");
    // The first list matches by its name, "Real estate", and the second by its description, which
    // has "test" in it. Case does not matter.
    EXPECT_EQ(ids(), (QStringList{"a", "b"}));
    EXPECT_EQ(page->shownRows().size(), 2);
    type(page->searchField(), " ");
    // A search of spaces alone is no search and shows all rows.
    EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
    type(page->searchField(), "zzz");
    EXPECT_EQ(page->body(), ContactGroupsPage::Body::Empty);
    EXPECT_EQ(page->emptyState()->options().title, "No matches");
    // The empty state of a search offers no action, unlike a page where a button could help.
    EXPECT_FALSE(page->emptyState()->action());
    EXPECT_EQ(int(backend.server.requests.size()), requests) << "the search never asks the backend";
    ASSERT_TRUE(page->searchField()->options().onClear);
    // Clearing goes through the callback the page has given the field; a set text alone would not
    // be reported.
    page->searchField()->options().onClear();
    EXPECT_EQ(page->shownRows().size(), 3);
    // The count reads "member" for exactly 1 and "members" for 0 and 2.
    const QStringList pills = [&] {
        QStringList out;
        for (CCPanel* row : page->shownRows()) out << row->findChild<CCPill*>("memberPill")->options().label;
        return out;
    }();
    EXPECT_EQ(pills, (QStringList{"1 member", "0 members", "2 members"}));
}

TEST_F(ListsPageTest, FailedFirstLoadShowsTheFailureAndTheSnackNeverTheEmptyState)
{
    const QList<std::pair<CannedResponse, QString>> cases{
        {CannedResponse::json(500, R"({"error":"hidden"})"), "Failed to load groups"},
        {CannedResponse::json(503, R"({"message":"Lists are resting"})"), "Lists are resting"},
        {CannedResponse::json(200, R"({"data":"not a list"})"), "Failed to load groups"},
    };
    // Each case opens a page of its own, so it is always the first load that fails and there are
    // no earlier rows to keep.
    for (const auto& [reply, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        backend.on("GET contact-groups", {reply});
        ContactGroupsPage* page = openLists();
        EXPECT_TRUE(snackSays(text));
        // A failure has a body of its own; taking it for an empty list would tell the operator
        // that the lists are gone.
        EXPECT_EQ(page->body(), ContactGroupsPage::Body::Failed);
        ASSERT_TRUE(page->failureView());
        EXPECT_TRUE(page->failureView()->isVisible());
        EXPECT_EQ(page->failureView()->options().message, text);
        EXPECT_FALSE(page->emptyState() && page->emptyState()->isVisible());
        EXPECT_FALSE(page->pagerShown());
        // Its "Try again" loads the page again; a good reply brings the rows.
        backend.on("GET contact-groups", 200, listsReply(2, "2"));
        qobject_cast<QAbstractButton*>(page->failureView()->action())->click();
        // Waits for the body as well, since the page may still be idle right after the click.
        ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->body() == ContactGroupsPage::Body::List; }));
        EXPECT_FALSE(page->failureView()->isVisible());
        EXPECT_EQ(page->shownRows().size(), 2);
        nav->pop();
    }
}

TEST_F(ListsPageTest, ReloadsOnlyWhenSomethingChanged)
{
    // The same three rows answer for every page, and the total of 120 makes three pages so that
    // the Next button works.
    backend.on("GET contact-groups", 200, listsReply(3, "120"));
    backend.on("GET contact-groups/l1", 200, groupReply(""));
    backend.on("POST contact-groups", 201, R"({"message":"ok"})");
    ContactGroupsPage* page = openLists();
    click(page->nextButton());
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->page() == 2; }));
    // Counts the loads of the lists; opening a single list has another key and does not add to it.
    const auto loads = [&] { return int(backend.requestsTo("GET contact-groups").size()); };
    const int before = loads();

    // Opening a list and leaving it unchanged: no reload.
    click(page->shownRows().value(1));
    auto* composer = topPage<SendComposerPage>();
    ASSERT_TRUE(composer);
    // The second row is the list with the id l1.
    EXPECT_EQ(composer->groupId(), "l1");
    ASSERT_TRUE(waitFor([&] { return !composer->isLoadingGroup(); }));
    click(composer->backButton());
    ASSERT_TRUE(waitFor([&] { return nav->currentPage() == page; }));
    // Time for a reload that should not happen to reach the server.
    testutil::spin(50);
    EXPECT_EQ(loads(), before);

    // A list deleted in the composer: the current page again.
    backend.on("DELETE contact-groups/l1", 200, R"({"message":"List deleted"})");
    click(page->shownRows().value(1));
    // Fetched again, because the composer opened before is no longer the current page.
    composer = topPage<SendComposerPage>();
    ASSERT_TRUE(waitFor([&] { return !composer->isLoadingGroup(); }));
    composer->_delete();
    click(shownDialog<ModalDialog>()->findChild<QAbstractButton*>("confirmButton"));
    // Exactly one load follows the deletion, and it asks for the page the operator was on.
    ASSERT_TRUE(waitFor([&] { return loads() == before + 1; }));
    EXPECT_EQ(backend.requestsTo("GET contact-groups").last().queryValue("page"), "2");

    // A new list: page 1.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    page->_openCreateDialog();
    auto* form = shownDialog<GroupFormDialog>();
    form->nameField()->setText("New");
    form->_submit();
    ASSERT_TRUE(waitFor([&] { return loads() == before + 2; }));
    // The page was 2 before; a new list sends the operator back to the first page.
    EXPECT_EQ(backend.requestsTo("GET contact-groups").last().queryValue("page"), "1");
}

TEST_F(ListsPageTest, AWheelFlickReloadsOnceAndADragFromARowPullsWithoutOpeningIt)
{
    backend.on("GET contact-groups", 200, listsReply(3, "3"));
    ContactGroupsPage* page = openLists();
    const auto loads = [&] { return int(backend.requestsTo("GET contact-groups").size()); };
    ASSERT_EQ(loads(), 1);
    PullToRefresh* pull = page->pullToRefresh();
    // Notches closer together than this count as one gesture, so the reload ending in between must
    // not start a new one.
    pull->setWheelGestureGap(60000);  // the whole test is one gesture, however slow the machine
    QWidget* viewport = page->findChild<QScrollArea*>("groupsScroll")->viewport();
    // One notch of a wheel turned towards the top, 120 units of angle, sent to the viewport as a
    // mouse without scroll phases would.
    const auto notch = [&] {
        const QPointF at(viewport->width() / 2.0, 10);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    };
    // Eight notches of one flick, the reload ending between them as a fast backend's does.
    notch();
    notch();
    // Two notches are enough to start the reload; the other six come after it has ended.
    ASSERT_TRUE(pull->isRefreshing());
    ASSERT_TRUE(waitFor([&] { return !pull->isRefreshing() && !page->isLoading(); }));
    for (int i = 0; i < 6; ++i) notch();
    EXPECT_FALSE(pull->isRefreshing());
    // The opening and the one reload.
    EXPECT_EQ(loads(), 2);

    // A drag that starts on a row pulls too, and does not open the row.
    CCPanel* row = page->shownRows().value(0);
    ASSERT_TRUE(row);
    // Sends the event straight to the row, where the press begins, so the drag has to be noticed
    // although the row takes clicks itself.
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), row->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(row, &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(30, 20), Qt::LeftButton);
    // Four moves, from y 40 to 160, carry the pointer 140 pixels below the press at 20.
    for (int y = 40; y <= 160; y += 40) mouse(QEvent::MouseMove, QPoint(30, y), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(30, 160), Qt::NoButton);
    ASSERT_TRUE(waitFor([&] { return loads() == 3 && !page->isLoading(); }));
    // The release ends on the drag and must not count as a click on the row.
    EXPECT_EQ(nav->currentPage(), page);
    // A tap still opens it.
    backend.on("GET contact-groups/l0", 200, groupReply(""));
    click(page->shownRows().value(0));
    EXPECT_TRUE(topPage<SendComposerPage>());
}

TEST_F(ListsPageTest, AnEmptiedPageMovesToTheLastPage)
{
    // In order: the opening and page 3 while 101 lists make three pages, then page 3 again with no
    // rows and 100 lists, which makes two pages, and last the load of page 2 that the page starts
    // by itself.
    backend.on("GET contact-groups", {CannedResponse::json(200, listsReply(50, "101")),
                                      CannedResponse::json(200, listsReply(50, "101")),
                                      CannedResponse::json(200, listsReply(0, "100")),
                                      CannedResponse::json(200, listsReply(50, "100", 50))});
    ContactGroupsPage* page = openLists();
    page->_goToPage(3);
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    page->_goToPage(3);  // the third page is gone now: the list lands on page 2
    // The fourth request is the proof that the page moved by itself: the test has asked three
    // times.
    ASSERT_TRUE(waitFor([&] { return backend.requestsTo("GET contact-groups").size() == 4 && !page->isLoading(); }));
    EXPECT_EQ(backend.requestsTo("GET contact-groups").last().queryValue("page"), "2");
    EXPECT_EQ(page->page(), 2);
    EXPECT_EQ(page->groups().size(), 50);
}

// ---- screenshots

struct ScreenshotBackend {
    ScopedFakeStores stores;
    Backend backend;
    // Signs in and sets all the replies the pictures need: contacts with bands, three lists, list
    // "a" with members and list "e" without any.
    ScreenshotBackend()
    {
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        backend.on("GET all-contacts", 200,
                   contactsPage(R"({"name":"Amira Haddad","username":"+971501110001"},)"
                                R"({"name":"Ben Carter","username":"+971501110002"},)"
                                R"({"name":"Bilal Aziz","username":"+971501110003"},)"
                                R"({"name":"Chloe Park","username":"+971501110004"},)"
                                R"({"name":"\u0633\u0627\u0631\u0629 \u0639\u0644\u064a","username":"+971501110005"})",
                                5));
        backend.on("POST contacts/reputation", 200,
                   R"({"bands":{"+971501110001":"hot","+971501110002":"cold","+971501110004":"excluded"}})");
        backend.on("GET contact-groups", 200,
                   R"({"total":3,"data":[{"_id":"a","name":"Real Estate Customers","description":"Leads from the expo","memberCount":128},)"
                   R"({"_id":"b","name":"VIP","memberCount":1},{"_id":"c","name":"\u0639\u0645\u0644\u0627\u0621 \u062f\u0628\u064a","memberCount":12}]})");
        backend.on("GET contact-groups/a", 200, groupReply(R"("+971501110001","+971501110002","+44 20 7946 0018")",
                                                          "Real Estate Customers", "Leads from the expo"));
        backend.on("GET contact-groups/e", 200, groupReply("", "New list", ""));
    }
};
ScreenshotBackend& screenshotBackend()
{
    // Built at first use, shared by all the pictures and never deleted, so the server lives until
    // the process ends. A picture that changes a reply has to put it back for the others.
    static ScreenshotBackend* b = new ScreenshotBackend;
    return *b;
}

// Waits for a screen's first loads so the picture shows their result.
template <class Page, class Loaded>
QWidget* loaded(Page* page, Loaded done)
{
    // The caller says what "loaded" means for its page, since some parts come in a later request
    // than the rows.
    testutil::waitFor([&] { return done(page); });
    testutil::spin(50);
    // Set after the load, so a picture in another size has to set its own once this returns.
    page->setFixedSize(372, 712);  // the stage's size less its margins
    return screenshots::atRest(page);
}

} // namespace

CC_SCREENSHOT(ContactPicker, 420, 760)
{
    screenshotBackend();
    // Waits for a band as well as for the rows, or the picture might be taken before the badges
    // are there.
    return loaded(new ContactPickerPage("VIP", {"+971501110002", "+971501110004"}), [](ContactPickerPage* p) {
        return p->loadState() == ContactPickerPage::LoadState::Ready && !p->bandOf("+971501110001").isEmpty();
    });
}

// The picker's states on the overlay's scrim, with the designed surface under the rows, the
// select-all line and the failure; at the compact and the desktop size.
CC_SCREENSHOT(ContactPickerArabicListDesktop, 1280, 800)
{
    screenshotBackend();
    auto* picker = new ContactPickerPage(QString::fromUtf8("عملاء دبي"), {"+971501110005", "+971501110001"});
    QWidget* shown = loaded(picker, [](ContactPickerPage* p) {
        return p->loadState() == ContactPickerPage::LoadState::Ready && !p->bandOf("+971501110001").isEmpty();
    });
    // Replaces the compact size set by loaded(): 1280 x 800 less 48 each way.
    shown->setFixedSize(1232, 752);
    return shown;
}

CC_SCREENSHOT(ContactPickerFailed, 420, 760)
{
    Backend& backend = screenshotBackend().backend;
    // A copy of the queue, taken before it is overwritten.
    const QList<CannedResponse> contacts = backend.replies.value("GET all-contacts");
    backend.on("GET all-contacts", 500, R"({"message":"down"})");
    QWidget* shown = loaded(new ContactPickerPage("VIP", {}), [](ContactPickerPage* p) {
        return p->loadState() == ContactPickerPage::LoadState::Error;
    });
    // Put back after the failed load has been seen, or the pickers in later pictures would fail
    // too.
    backend.on("GET all-contacts", contacts);
    return shown;
}

CC_SCREENSHOT(ContactPickerSearchedAndTicked, 420, 760)
{
    screenshotBackend();
    auto* picker = new ContactPickerPage("VIP", {"+971501110002"});
    QWidget* shown = loaded(picker, [](ContactPickerPage* p) { return p->loadState() == ContactPickerPage::LoadState::Ready; });
    // Setting the text does not report an edit, so the page is told about the search directly.
    picker->searchField()->controller()->setText("b");
    picker->_onSearch("b");
    return shown;
}

// The message field with its hint, then with three lines typed: every line inside its one box.
CC_SCREENSHOT(SendComposerThreeLines, 420, 760)
{
    screenshotBackend();
    // A fixed clock, so the picture does not change with the time of day.
    auto* page = new SendComposerPage("a", "Real Estate Customers", nullptr, [] { return QTime(9, 5); });
    QWidget* shown = loaded(page, [](SendComposerPage* p) { return !p->isLoadingGroup(); });
    // Typed after the page has its size, so the field grows to three lines as it would for the
    // operator.
    page->input()->setPlainText(QStringLiteral("Open house this Saturday, 10 am to 4 pm.\nBring a friend.\nReply YES to book a slot"));
    return shown;
}

CC_SCREENSHOT(BroadcastListsPage, 420, 760)
{
    screenshotBackend();
    return loaded(new ContactGroupsPage(false), [](ContactGroupsPage* p) { return !p->isLoading(); });
}

CC_SCREENSHOT(SendComposerWithMembers, 420, 760)
{
    screenshotBackend();
    auto* page = new SendComposerPage("a", "Real Estate Customers", nullptr, [] { return QTime(9, 5); });
    return loaded(page, [](SendComposerPage* p) { return !p->isLoadingGroup(); });
}

CC_SCREENSHOT(SendComposerWithoutMembers, 420, 760)
{
    screenshotBackend();
    // List "e" has no members, which brings up the hint about adding some.
    return loaded(new SendComposerPage("e", "New list"), [](SendComposerPage* p) { return !p->isLoadingGroup(); });
}

CC_SCREENSHOT(GroupFormDialogCreate, 420, 620)
{
    // Built directly and not through ask(), as there is no page to open it over and no result to
    // wait for.
    auto* dialog = new GroupFormDialog(nullptr, std::nullopt);
    dialog->nameField()->setText("Real Estate Customers");
    return dialog;
}

CC_SCREENSHOT(PasteNumbersDialog, 420, 300)
{
    auto* dialog = new PasteNumbersDialog(nullptr);
    // Both ways of separating numbers, a comma and a line break, are shown in one field.
    dialog->field()->setText("+971 50 111 0001, +971 50 111 0002\n+44 20 7946 0018");
    return dialog;
}
