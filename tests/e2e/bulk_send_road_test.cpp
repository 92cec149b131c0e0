// The bulk road against the local backend: the chooser loads the contacts, three contacts that the
// backend rates cold are ticked, the compose screen sends a file and a text, the risk dialog shows
// the backend's preview and is confirmed, and both sends show up in the backend as campaigns.
#include "api/api_service.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/send_messages_page.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/dev_backend.h"
#include "support/fake_stores.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_send_button.h"
#include "widgets/dialogs/risk_assessment_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

using testutil::await;
using testutil::waitFor;

namespace {

class BulkSendRoad : public WindowTest {
protected:
    // This runs even when an ASSERT has left the test body early, which can leave the risk dialog
    // open. Dialogs are deleted before the base class does its own teardown.
    void TearDown() override
    {
        testutil::deleteDialogs();
        WindowTest::TearDown();
    }
    ScopedFakeStores stores;
};

// A set is enough, as the ids are only used to ask whether a campaign was there before the sends.
QSet<QString> campaignIds()
{
    QSet<QString> ids;
    for (const QJsonValue& c : await(APIService::listCampaigns()).value(u"campaigns").toArray()) ids << c[u"id"].toString();
    return ids;
}

} // namespace

TEST_F(BulkSendRoad, TickColdContactsConfirmTheRiskAndFindTheCampaigns)
{
    DevBackend backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    backend.useAsApiBase();
    stores.signIn(backend.instanceId(), backend.token());
    const QSet<QString> before = campaignIds();

    window.resize(440, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(&window);
    layout->addWidget(nav);
    auto* chooser = new MessagesContactsPage(false);
    int loads = 0;
    // Connected before the push so that no signal is missed. The contacts are read only after
    // loadEnded has come twice.
    QObject::connect(chooser, &MessagesContactsPage::loadEnded, chooser, [&] { ++loads; });
    nav->push(chooser, QStringLiteral("Bulk"));
    ASSERT_TRUE(waitFor([&] { return loads >= 2; }, 15000));
    ASSERT_GE(chooser->contacts().size(), 3);

    // Three contacts the backend rates cold, found through its reputation bands.
    QStringList phones;
    for (const auto& c : chooser->contacts()) phones << *c.username;
    // The reply is an object keyed by phone number, the same text that the rows show as their
    // subtitle. That is how the loop below matches a row to its band.
    const QJsonObject bands = await(APIService::reputationBands(phones)).value(u"bands").toObject();
    CCCheckListModel* model = chooser->listView(MessagesContactsPage::ContactsTab)->checkModel();
    QStringList ticked;
    // Model indexes are not contact indexes, because the model also holds items that are not rows.
    // A phone missing from the bands reads as an empty string and is passed over. The loop stops
    // at the third tick.
    for (int i = 0; i < model->rowCount() && ticked.size() < 3; ++i) {
        if (model->kindAt(i) != CCCheckListModel::ItemKind::Row) continue;
        const CCCheckListRow& row = model->rowAt(i);
        if (bands.value(row.subtitle).toString() != u"cold") continue;
        model->toggle(row.key);
        ticked << row.subtitle;
    }
    // With fewer than three cold contacts the recipient counts below could not hold, so the test
    // stops here.
    ASSERT_EQ(ticked.size(), 3);
    ASSERT_TRUE(chooser->composeBar()->isVisible());
    chooser->composeBar()->click();
    // The page is read right after the click without a wait, so the navigator has to make the new
    // page current within the click. Only its visibility is awaited.
    auto* screen = qobject_cast<SendMessageScreen*>(nav->currentPage());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->isVisible(); }));
    EXPECT_EQ(screen->recipientChips().size(), 3);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("menu.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 menu");
    f.close();
    // The caption is set before the call, because the braces put a copy of menu into the list and
    // a later change would not reach it.
    MediaAttachment menu = MediaAttachment::make(path, "pdf");
    menu.caption = "Our new menu";
    await(screen->attachments()->addAttachments({menu}));
    screen->messageField()->setPlainText("Hello {name}, our new menu is out!");
    ASSERT_TRUE(waitFor([&] { return screen->sendButton()->isEnabled(); }));
    bool ended = false;
    // Connected before the click so that the end of the send can't slip by. The flag is captured
    // by reference and lives until the test returns.
    QObject::connect(screen, &SendMessageScreen::sendEnded, screen, [&] { ended = true; });
    screen->sendButton()->click();

    // The cast gives null both when no dialog appears in time and when it is of another class, so
    // the next line covers both cases.
    auto* dialog = qobject_cast<RiskDialog*>(testutil::shownDialog("riskDialog", 15000));
    ASSERT_TRUE(dialog);
    QDir().mkpath(screenshots::outputDir() + "/e2e");
    // Taken before the confirming click, while the dialog is still up. The result of save() is not
    // checked, so a missing picture does not fail the test.
    dialog->grab().save(screenshots::outputDir() + "/e2e/BulkRiskDialog.png");
    dialog->findChild<QAbstractButton*>("riskPrimaryButton")->click();
    ASSERT_TRUE(waitFor([&] { return ended; }, 15000));
    EXPECT_TRUE(screen->messageSent());

    // The backend started one campaign for the file and one for the text, each to the three.
    QStringList kinds;
    // The list is read once, without polling, so both campaigns must be listed by the time
    // sendEnded is emitted.
    for (const QJsonValue& c : await(APIService::listCampaigns()).value(u"campaigns").toArray()) {
        if (before.contains(c[u"id"].toString())) continue;
        EXPECT_EQ(c[u"recipientsTotal"].toInt(), 3);
        kinds << c[u"messageType"].toString();
    }
    // Sorting makes the check independent of the order in which the backend lists campaigns.
    // Duplicates stay in, so a second TEXT campaign would give three entries and fail.
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"DOCUMENT", "TEXT"}));
}
