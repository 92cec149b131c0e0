// A broadcast list's road against the local backend: create a list from two picked contacts and
// three pasted numbers, open it from the lists page, send a text and a file to it, and see both
// sends appear as campaigns.
#include "api/api_service.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/contact_picker_page.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/send_composer_page.h"
#include "platform/bottom_sheet.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/test_window.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_text_field.h"
#include "widgets/flat_top_bar.h"

#include <QApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testutil::await;
using testutil::waitFor;

namespace {

// Holds the fake stores as a fixture member, so they are built before the test body runs and
// outlive everything local to it, the backend and the pages included.
class BroadcastRoad : public WindowTest {
protected:
    ScopedFakeStores stores;
};

// Blocks on await until the list call answers and keeps the order of the reply. A reply without a
// campaigns array gives an empty list, not an error.
QStringList campaignIds()
{
    QStringList ids;
    for (const QJsonValue& c : await(APIService::listCampaigns()).value(u"campaigns").toArray()) ids << c[u"id"].toString();
    return ids;
}

} // namespace

TEST_F(BroadcastRoad, CreateOpenSendTextAndFile)
{
    DevBackend backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    // Both the API base and the sign-in must be in place before campaignIds() runs, since that
    // call already goes through APIService.
    backend.useAsApiBase();
    stores.signIn(backend.instanceId(), backend.token());
    const QStringList campaignsBefore = campaignIds();

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(&window);
    layout->addWidget(nav);
    nav->show();
    auto* lists = new ContactGroupsPage(false);
    nav->push(lists);
    // The idle check alone could pass on a page that holds nothing yet, so the wait also asks for
    // a group. The backend must therefore start with at least one list.
    ASSERT_TRUE(waitFor([&] { return !lists->isLoading() && !lists->groups().isEmpty(); }, 10000));

    // Create: two contacts from the picker, three pasted numbers.
    lists->_openCreateDialog();
    GroupFormDialog* form = nullptr;
    // The dialog is a window of its own, so it is looked up among the top-level widgets and not
    // under the test window. The assignment inside the condition leaves form on the match, or null
    // after a pass without one.
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((form = qobject_cast<GroupFormDialog*>(w))) return true;
        return false;
    }));
    form->nameField()->setText("Road test list");
    form->_openPicker();
    ContactPickerPage* picker = nullptr;
    // The cast gives null while another page is on top, so this one wait covers both the page
    // change and the loading of the contacts.
    ASSERT_TRUE(waitFor([&] {
        picker = qobject_cast<ContactPickerPage*>(nav->currentPage());
        return picker && picker->loadState() == ContactPickerPage::LoadState::Ready;
    }, 10000));
    ASSERT_GE(picker->contacts().size(), 2);
    // These are copies, so first can still be compared with the composer's chips after the picker
    // has closed.
    const QString first = picker->contacts()[0].phone, second = picker->contacts()[1].phone;
    picker->_toggle(first);
    picker->_toggle(second);
    picker->_confirm();
    // The picks and the dialog's return are awaited together, because the paste field is filled in
    // on the same form.
    ASSERT_TRUE(waitFor([&] { return form->picked().size() == 2 && form->isVisible(); }));
    form->_setRecipientMode(1);
    // The text mixes a comma with a space and a line break, so both must work as separators. With
    // the two picks kept across the mode switch, the list comes to 2 + 3 = 5 members.
    form->pasteField()->setText("+971507000001, +971507000002\n+971507000003");
    form->_submit();

    // The lists page goes back to page 1, where the new list stands first.
    ASSERT_TRUE(waitFor([&] {
        return !lists->isLoading() && !lists->groups().isEmpty() && lists->groups()[0].name == u"Road test list";
    }, 10000));
    EXPECT_EQ(lists->groups()[0].memberCount, 5);

    // Open it: the composer shows its five members.
    CCPanel* row = lists->shownRows().value(0);
    ASSERT_TRUE(row);
    // The click is aimed at the centre of the row, which means something only once the layout has
    // given the row a size.
    ASSERT_TRUE(waitFor([&] { return row->isVisible() && !row->rect().isEmpty(); }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    SendComposerPage* composer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        composer = qobject_cast<SendComposerPage*>(nav->currentPage());
        return composer && !composer->isLoadingGroup();
    }, 10000));
    EXPECT_EQ(composer->memberChips().size(), 5);
    EXPECT_TRUE(composer->memberChips().contains(first));

    // A text, then a file with a caption.
    composer->input()->setPlainText("Open house this Saturday");
    composer->_send();
    // value(0) yields a default bubble while there is none, so polling may start before the send
    // has added one.
    ASSERT_TRUE(waitFor([&] { return composer->bubbles().value(0).status == SendComposerPage::Status::Sent; }, 10000));
    // The folder is deleted when dir goes out of scope, so it is declared in the test body to last
    // beyond the upload.
    QTemporaryDir dir;
    const QString path = dir.filePath("brochure.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 brochure");
    file.close();
    ScopedFakePickers pickers;
    // The answer is set before the sheet opens, so it is ready when the document button asks for
    // files.
    pickers.pickers.results = {FakePickers::files({path})};
    composer->_openMediaSheet();
    BottomSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = window.findChild<BottomSheet*>()) != nullptr; }));
    sheet->findChild<QAbstractButton*>("sheet_document")->click();
    // The text must not be sent until the attachment has arrived, or the second send would go out
    // without the file.
    ASSERT_TRUE(waitFor([&] { return composer->attachment().has_value(); }));
    composer->input()->setPlainText("The brochure");
    composer->_send();
    ASSERT_TRUE(waitFor([&] { return composer->bubbles().value(1).status == SendComposerPage::Status::Sent; }, 10000));

    // Both sends became campaigns.
    QStringList fresh;
    // The list is cleared on each pass. Without that, one new campaign seen on two polls would be
    // counted as 2 and end the wait early. Campaigns that were there at the start are left out,
    // and a third new one would make the wait fail.
    ASSERT_TRUE(waitFor([&] {
        fresh.clear();
        for (const QString& id : campaignIds())
            if (!campaignsBefore.contains(id)) fresh << id;
        return fresh.size() == 2;
    }, 10000)) << fresh.join(',').toStdString();

    // Leaving after sending only: nothing changed, so the lists page does not reload.
    const int requestsBefore = backend.requests().last()[u"seq"].toInt();
    QTest::mouseClick(composer->backButton(), Qt::LeftButton, {}, composer->backButton()->rect().center());
    ASSERT_TRUE(waitFor([&] { return nav->currentPage() == lists; }));
    // A request that should not happen can't be waited for, so the event loop runs for a while to
    // give an unwanted reload time to reach the backend's log.
    testutil::spin(100);
    for (const QJsonValue& r : backend.requests(requestsBefore))
        EXPECT_FALSE(r[u"path"].toString().endsWith(u"/contact-groups")) << r[u"path"].toString().toStdString();
}
