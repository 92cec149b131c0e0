// The whole console as an operator walks it, against the local demo backend with the real keyring
// and the live socket: sign in, link the phone, answer a customer with an AI draft, switch auto-reply
// on with consent, add a knowledge item and test the assistant, send in bulk past the risk dialog,
// schedule a weekly message, send to a new broadcast list and follow its campaign, export the
// report's failed rows, read analytics, export the contacts, log out. Every stage
// leaves a screenshot under <build>/screenshots/e2e/. The same road runs a second time with the
// backend's failure injection at three places: a refused save, a connection dropped during a send,
// and a hang past the client's timeout (set short through its command-line option). Each time the
// console must say so, keep what was typed, and carry on once the backend behaves again; that run
// leaves out the stages that meet no fault.
//
// A stage is one small function of the fixture; a page that joins the console adds its stage to
// walk().
#include "api/api_service.h"
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/login_page.h"
#include "pages/mobile_dashboard.h"
#include "pages/my_app.h"
#include "pages/settings_page.h"
#include "pages/v2/ai_settings_page.h"
#include "pages/v2/ai_suggestion_card.h"
#include "pages/v2/analytics_page.h"
#include "pages/v2/campaigns_page.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/contact_picker_page.h"
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/send_composer_page.h"
#include "pages/v2/send_messages_page.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/create_schedule_page.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/inbox_page.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "pages/v2/test_your_ai_page.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/modal_barrier.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/dialog_probes.h"
#include "support/fake_pickers.h"
#include "support/socketio_peer.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_text_field.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_send_button.h"
#include "widgets/dialogs/risk_assessment_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using testutil::waitFor;

namespace {

// Every wait of the road is bounded by this; none is a fixed sleep.
constexpr int kWait = 20000;

// Where the road meets the backend's failure injection.
struct Faults {
    // Setting any one of these makes plain() false, and walk() then leaves out six stages. The
    // failure test fills the struct by position, so a new field belongs at the end.
    bool refusedSave = false;  // the auto-reply switch's save is refused
    bool droppedSend = false;  // the connection drops while a typed message is sent
    bool hang = false;         // the assistant's test hangs past the client's short timeout
};

// Holds the application, its backend and its live session for one walk. The stages are void
// functions that assert on what they need; each one after linking starts from the desktop shell
// and returns to it, except the log-out, which ends the walk. They share little beyond the running
// application: the fault switches, the run's name for pictures, and the id of the broadcast's
// campaign.
class OperatorRoad : public ::testing::Test {
protected:
    // Everything the application reads globally is set before any stage builds it: the addresses,
    // an empty login record and the socket session. The backend starts first because the other
    // addresses are derived from its own.
    void SetUp() override
    {
        Motion::setReduced(true);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        AppConfig::setSocketOrigin(QUrl());
        AppConfig::setSiteBaseUrl(backend.apiBase().resolved(QUrl(QStringLiteral("site/"))));
        // The real keyring of the suite's private session; nobody is signed in at the start.
        testutil::await(SharedService::removeLoginDetails());
        // The application reaches the session through this global pointer, while the fixture keeps
        // ownership. TearDown therefore clears it before the member is destroyed.
        SocketService::setInstance(&session);
        QDir().mkpath(shotDir());
    }
    // Takes things down in the reverse order of use: dialogs, then the application, then the
    // global session pointer and the settings. It also runs after a stage has failed halfway, so
    // it assumes nothing about how far the walk came.
    void TearDown() override
    {
        testutil::deleteDialogs();
        root.reset();
        // Delivers the deletions that widgets have only scheduled with deleteLater, so that they
        // are gone before the session pointer is cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SocketService::setInstance(nullptr);
        testutil::await(SharedService::removeLoginDetails());
        // The hang stage restores the timeout itself, but not when it fails before that point.
        // This keeps a short timeout from leaking into the next test.
        HttpClient::setTransferTimeout({});
        AppConfig::setApiBaseUrl(QUrl());
        AppConfig::setSiteBaseUrl(QUrl());
        Motion::setReduced(false);
    }

    // The road, stage by stage; it stops at the first stage that could not go on.
    void walk(const Faults& faults, const QString& name)
    {
        m_faults = faults;
        m_name = name;
        // The order is part of the test: nothing works before sign-in and linking, the broadcast
        // stage leaves the campaign id that followCampaigns looks for, and logging out ends the
        // session the others need.
        const std::function<void()> stages[] = {
            [this] { signIn(); },
            [this] { link(); },
            [this] { answerWithTypedMessageAndDraft(); },
            [this] { autoReplyWithConsent(); },
            [this] { if (plain()) addKnowledgeItem(); },
            [this] { testTheAssistant(); },
            [this] { if (plain()) bulkSendAfterTheRisk(); },
            [this] { scheduleWeeklyMessage(); },
            [this] { if (plain()) sendToANewBroadcastList(); },
            [this] { followCampaigns(); },
            [this] { if (plain()) exportErrorReport(); },
            [this] { readAnalytics(); },
            [this] { if (plain()) exportContacts(); },
            [this] { if (plain()) visitEveryPage(); },
            [this] { logOut(); },
        };
        QElapsedTimer clock;
        clock.start();
        for (const auto& stage : stages) {
            stage();
            // A failed ASSERT leaves only the function it stands in, so the walk has to ask after
            // each stage. A failed EXPECT does not stop it; the later stages still run.
            if (HasFatalFailure()) return;
        }
        // Recorded only when all stages got through, so a time in the results belongs to a
        // complete walk.
        RecordProperty("road_ms", int(clock.elapsed()));
    }

    // --- the stages ---

    void signIn()
    {
        // The application is built here and not in SetUp, after the keyring has been emptied, so
        // that it starts with nobody signed in.
        root = std::make_unique<MyApp>();
        // The window has to be wide enough for the conversation list and the thread to stand side
        // by side; answerWithTypedMessageAndDraft waits for exactly that layout.
        root->window()->resize(1280, 820);
        testutil::await(root->start(), kWait);
        auto* login = qobject_cast<LoginPage*>(top());
        ASSERT_TRUE(login) << "signed out, the first screen is the sign-in page";
        QTest::keyClicks(login->instanceField(), backend.instanceId());
        QTest::keyClicks(login->tokenField(), backend.token());
        shot(QStringLiteral("01-sign-in"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }, kWait)) << "the demo credentials sign in";
        ASSERT_TRUE(waitFor([&] { return gate()->view() == DashboardPage::View::Linking; }, kWait));
        // The login record went into the keyring.
        const auto stored = testutil::await(SharedService::loginDetails(), kWait);
        // Reads the record back through the same service the application uses, which shows that
        // the login was really stored and not just held in memory.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->instanceId, backend.instanceId());
        shot(QStringLiteral("02-linking"));
    }

    void link()
    {
        backend.control(QStringLiteral("ready"));
        ASSERT_TRUE(waitFor([&] { return gate()->view() == DashboardPage::View::Linked; }, kWait));
        ASSERT_TRUE(shell());
        InboxProvider& inbox = root->providers().inbox();
        // The shell may have started its own load already, so a refresh is asked for only while
        // there are no rows. The wait below looks at the rows and the loading state, whichever
        // load brought them.
        if (inbox.count() == 0) inbox.refresh();
        ASSERT_TRUE(waitFor([&] { return inbox.count() >= 3 && !inbox.loading(); }, kWait)) << "the demo conversations";
        shot(QStringLiteral("03-inbox"));
    }

    // Opens a WhatsApp conversation from the list, sends a typed message (through a dropped
    // connection first, when asked), then answers with the AI draft the backend offers.
    void answerWithTypedMessageAndDraft()
    {
        // The stage picks its conversation by what it is and not by a fixed position, then sends
        // twice: once by typing and once through the suggestion card. The phone number ties the
        // steps together, as it identifies the opened thread and addresses the draft.
        selectTab(0);
        auto* split = qobject_cast<DeskMessagesSplit*>(shell()->page(0));
        ASSERT_TRUE(split);
        ASSERT_TRUE(waitFor([&] { return split->isWide() && split->list(); }, kWait)) << "list and thread side by side";
        InboxListModel* model = split->list()->listModel();
        // The list can stand before its first page has come.
        int row = -1;
        waitFor([&] {
            for (int i = 0; i < model->visibleCount() && row < 0; ++i) {
                // The visible positions also hold entries that are not conversations, so these are
                // passed over before the conversation is read.
                if (model->kindAt(i) != InboxListModel::Kind::Row) continue;
                const Conversation& c = model->conversationAt(i);
                // Instagram conversations and those without a phone number are skipped, since the
                // number is needed to recognise the thread and to address the draft. Conversations
                // in automatic mode are skipped because this stage answers by hand.
                if (!c.isInstagram() && !c.customerPhone.isEmpty() && c.mode != u"auto") row = i;
            }
            return row >= 0;
        }, kWait);
        ASSERT_GE(row, 0) << "the demo has a WhatsApp conversation in draft mode";
        const QString phone = model->conversationAt(row).customerPhone;
        InboxListView* list = split->list()->listView();
        // The click lands at a place inside the viewport, so a row further down has to be scrolled
        // into view before its rectangle is asked for.
        list->scrollTo(model->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->panelRect(row).center());
        // Comparing the phone number keeps a thread that was already open from passing for the
        // clicked one.
        ASSERT_TRUE(waitFor([&] { return split->thread() && split->thread()->params().phone == phone && !split->thread()->loading(); },
                            kWait)) << "the clicked row's thread opens beside the list";
        ConversationPage* thread = split->thread();

        const QString typed = QStringLiteral("Thank you for writing, we are checking the calendar.");
        QTest::keyClicks(thread->input(), typed);
        if (m_faults.droppedSend) {
            // Dropped once only: a copy sent again by the network layer would go out and succeed.
            const QJsonArray before = backend.requests();
            // Marks the end of the request log, so that the count below covers only what was sent
            // from here on.
            const int since = before.isEmpty() ? 0 : before.last()[u"seq"].toInt();
            addFault({{"method", "POST"}, {"path", "messages/chat"}, {"drop", true}, {"times", 1}});
            click(thread->sendButton());
            // Waits for both the message to the operator and the end of the sending state, as the
            // checks below are about the settled state and not about a send still under way.
            ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty() && !thread->sending(); }, kWait)) << "the failed send is reported";
            EXPECT_EQ(thread->input()->toPlainText(), typed) << "the typed message stays";
            EXPECT_FALSE(threadHas(thread, typed));
            int sends = 0;
            // Each matching path adds 1 and any other path 0. A second copy sent by the network
            // layer would make the sum 2.
            for (const QJsonValue& r : backend.requests(since)) sends += r[u"path"].toString().endsWith(u"/messages/chat");
            EXPECT_EQ(sends, 1) << "the dropped send left once";
            shot(QStringLiteral("04a-send-dropped"));
            backend.clearFaults();
            // Takes the old message away, so that a later stage reading the snack bar cannot
            // mistake it for its own.
            hideSnack();
        }
        // Nothing is typed again in the failure run: this press sends the text that stayed in the
        // field. In the plain run it is the first press.
        click(thread->sendButton());
        ASSERT_TRUE(waitFor([&] { return threadHas(thread, typed) && thread->input()->toPlainText().isEmpty(); }, kWait));

        const QString draft = QStringLiteral("Yes, Friday at 15:00 is free for a manicure. Shall I book it for you?");
        // The backend is told to offer this very text for the conversation, and the reply must
        // carry a payload before it makes sense to wait for the card.
        const QJsonObject offered = backend.control(QStringLiteral("draft"), {{"phone", phone}, {"text", draft}});
        ASSERT_TRUE(offered.contains(u"payload")) << QJsonDocument(offered).toJson().toStdString();
        QAbstractButton* send = nullptr;
        // The card and its button are looked up afresh at each poll, because the card may not
        // exist yet. Comparing the text rules out an earlier suggestion, and the button must be
        // ready to take the click.
        ASSERT_TRUE(waitFor([&] {
            send = thread->card() && thread->card()->isVisible() && thread->card()->shownSuggestion().text == draft
                       ? cardAction(thread->card(), QStringLiteral("send"))
                       : nullptr;
            return send && send->isEnabled() && send->isVisible();
        }, kWait)) << "the live draft reaches the open thread";
        shot(QStringLiteral("04-ai-draft"));
        click(send);
        // The stage ends only when the draft stands in the thread as a message and no suggestion
        // is pending, so the next one does not begin during a send.
        ASSERT_TRUE(waitFor([&] { return threadHas(thread, draft) && !thread->pending(); }, kWait)) << "the draft went out";
        shot(QStringLiteral("05-draft-sent"));
    }

    // Switches auto-reply on through its settings page, in the failure run after one refused
    // attempt. Both the page's switch and the inbox's own copy of the setting are checked, since a
    // save that reached only one of them would leave the console at odds with itself.
    void autoReplyWithConsent()
    {
        SettingsPage* hub = openHub();
        ASSERT_TRUE(hub);
        click(hub->row(QStringLiteral("AI Assistant")));
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == "AiSettings"; }, kWait));
        auto* page = qobject_cast<AiSettingsPage*>(nav()->currentPage());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }, kWait));
        ASSERT_FALSE(page->loadFailed());
        // The stage presses a toggle, so it only works from the off state; starting from on, the
        // same press would switch auto-reply off.
        ASSERT_FALSE(page->autoReplyRow()->state().on) << "the demo starts with auto-reply off";
        InboxProvider& inbox = root->providers().inbox();

        if (m_faults.refusedSave) {
            // The rule has no limit on its uses, so saves are refused until clearFaults. Its
            // message is the text the operator must see, which shows that the backend's own words
            // are passed on.
            addFault({{"method", "PUT"}, {"path", "company-profile"}, {"status", 500},
                      {"body", QJsonObject{{"message", "Saving is paused for maintenance"}}}});
            click(page->autoReplyRow()->switchButton());
            consent();
            if (HasFatalFailure()) return;
            ASSERT_TRUE(waitFor([&] { return snackText() == "Saving is paused for maintenance"; }, kWait)) << snackText().toStdString();
            ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }, kWait));
            // A refused save must put the switch back and leave the inbox untouched. For example,
            // a press that turned the switch on at once and kept it there would fail here.
            EXPECT_FALSE(page->autoReplyRow()->state().on) << "the switch shows what the backend holds";
            EXPECT_FALSE(inbox.ai().autoReplyEnabled);
            shot(QStringLiteral("06a-save-refused"));
            // The rule has to go before the second press, which would otherwise be refused as
            // well.
            backend.clearFaults();
            hideSnack();
        }
        click(page->autoReplyRow()->switchButton());
        // The consent is asked again when the refused save did not store it.
        if (!page->autoReplyAcknowledgedAt()) consent();
        if (HasFatalFailure()) return;
        // The inbox learns of the setting by another way than the page, so the stage waits for it
        // explicitly before looking at the switch.
        ASSERT_TRUE(waitFor([&] { return inbox.ai().autoReplyEnabled && !page->isSaving(); }, kWait))
            << "the inbox follows the adopted switches";
        EXPECT_TRUE(page->autoReplyRow()->state().on);
        EXPECT_TRUE(page->autoReplyAcknowledgedAt().has_value()) << "the backend stored the consent";
        shot(QStringLiteral("06-auto-reply-on"));
        back();
    }

    // Hub, "Knowledge Base", the FAQ list, its form: the new item shows in the list and the home counts it.
    void addKnowledgeItem()
    {
        KnowledgeHomePage* home = openKnowledgeHome();
        ASSERT_TRUE(home);
        // The count is taken before the item is added and compared as a difference, so the stage
        // does not depend on how many items the demo data has.
        const int total = home->summary().total;
        click(home->typeRow(QStringLiteral("faq")));
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == KnowledgeTypeListPage::routeName(QStringLiteral("faq")); }, kWait));
        auto* list = qobject_cast<KnowledgeTypeListPage*>(nav()->currentPage());
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] { return list->body() != KnowledgeTypeListPage::Body::Loading; }, kWait));
        click(list->addButton());
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == KnowledgeItemFormPage::routeName(QStringLiteral("faq")); }, kWait));
        auto* form = qobject_cast<KnowledgeItemFormPage*>(nav()->currentPage());
        ASSERT_TRUE(form);
        const QString question = QStringLiteral("Do you open on public holidays?");
        form->_c(QStringLiteral("question"))->setText(question);
        form->_c(QStringLiteral("answer"))->setText(QStringLiteral("Yes, from 12:00 to 20:00."));
        shot(QStringLiteral("06k-knowledge-form"));
        click(form->saveButton());
        ASSERT_TRUE(waitFor([&] {
            // The list must be the page on top again, the same instance as before. Its rows are
            // searched only then, so a row added behind a form that failed to close does not
            // count.
            if (nav()->currentPage() != list) return false;
            for (KnowledgeItemRow* row : list->rows())
                if (row->item().title == question) return true;
            return false;
        }, kWait)) << "the saved item shows in its list";
        shot(QStringLiteral("06l-knowledge-list"));
        nav()->pop();
        // Returning to the home makes it load again; waiting for the end of that load as well
        // keeps the next navigation from cutting into it.
        ASSERT_TRUE(waitFor([&] { return home->summary().total == total + 1 && !home->isLoading(); }, kWait)) << "the home counts it";
        backToShell();
    }

    void testTheAssistant()
    {
        // Reached as the operator reaches it: hub, knowledge home, its test button.
        KnowledgeHomePage* home = openKnowledgeHome();
        ASSERT_TRUE(home);
        click(home->testButton());
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == TestYourAiPage::kRouteName; }, kWait));
        auto* page = qobject_cast<TestYourAiPage*>(nav()->currentPage());
        ASSERT_TRUE(page);
        const QString question = QStringLiteral("How much is a manicure?");
        QTest::keyClicks(page->questionField(), question);
        if (m_faults.hang) {
            // The client gives up after a short silence, set as an operator would set it.
            AppConfig::load({QStringLiteral("console"), QStringLiteral("--transfer-timeout-ms"), QStringLiteral("2500")});
            // The backend holds its answer for 15000 ms while the client waits 2500 ms, so the
            // client gives up long before any answer could come and the error must be its own.
            addFault({{"method", "POST"}, {"path", "ai/test"}, {"hangMs", 15000}});
            click(page->runButton());
            ASSERT_TRUE(waitFor([&] { return snackText() == "Network error. Please try again."; }, kWait)) << snackText().toStdString();
            EXPECT_FALSE(page->isRunning());
            EXPECT_EQ(page->questionField()->toPlainText(), question) << "the question stays";
            EXPECT_TRUE(page->results().isEmpty());
            shot(QStringLiteral("07a-test-timed-out"));
            backend.clearFaults();
            // The normal timeout comes back before the test is run again, so that a slow but good
            // answer is not cut off after 2.5 seconds.
            HttpClient::setTransferTimeout({});
            hideSnack();
        }
        // In the failure run this sends the question that stayed in the field. The checks after it
        // show the other half of the rule: a run that succeeds empties the field and lists the
        // question with its result.
        click(page->runButton());
        ASSERT_TRUE(waitFor([&] { return !page->isRunning() && !page->results().isEmpty(); }, kWait)) << snackText().toStdString();
        EXPECT_EQ(page->results().first().question, question);
        EXPECT_TRUE(page->questionField()->toPlainText().isEmpty());
        shot(QStringLiteral("07-assistant-tested"));
        backToShell();
    }

    // The Bulk tab: three contacts the backend rates cold, a text, the risk dialog confirmed; the
    // backend starts a campaign to the three.
    void bulkSendAfterTheRisk()
    {
        selectTab(1);
        auto* chooser = qobject_cast<MessagesContactsPage*>(shell()->page(1));
        ASSERT_TRUE(chooser);
        CCCheckListModel* model = chooser->listView(MessagesContactsPage::ContactsTab)->checkModel();
        // The contacts and the rows of the model are waited for separately, since the loop below
        // reads the model while the phone numbers come from the contacts.
        ASSERT_TRUE(waitFor([&] { return chooser->contacts().size() >= 3 && model->rowCount() >= 3; }, kWait));
        QStringList phones;
        for (const auto& c : chooser->contacts()) phones << *c.username;
        // Asks the backend for the bands directly, so the choice rests on the same ratings that
        // later decide whether the risk dialog comes up.
        const QJsonObject bands = testutil::await(APIService::reputationBands(phones), kWait).value(u"bands").toObject();
        int ticked = 0;
        for (int i = 0; i < model->rowCount() && ticked < 3; ++i) {
            if (model->kindAt(i) != CCCheckListModel::ItemKind::Row) continue;
            const CCCheckListRow& row = model->rowAt(i);
            // The bands are keyed by phone number and the row's subtitle is used as that key. A
            // row with no rating gives an empty string and is passed over like any other that is
            // not cold.
            if (bands.value(row.subtitle).toString() != u"cold") continue;
            model->toggle(row.key);
            ++ticked;
        }
        ASSERT_EQ(ticked, 3) << "the demo has cold contacts";
        // The campaigns known before the send; newCampaigns later subtracts them to find the one
        // this send started.
        const QStringList before = campaignIds();
        click(chooser->composeBar());
        SendMessageScreen* screen = nullptr;
        ASSERT_TRUE(waitFor([&] { return (screen = qobject_cast<SendMessageScreen*>(nav()->currentPage())) && screen->isVisible(); },
                            kWait));
        EXPECT_EQ(screen->recipientChips().size(), 3);
        screen->messageField()->setPlainText(QStringLiteral("Hello {name}, our spring offers are out!"));
        ASSERT_TRUE(waitFor([&] { return screen->sendButton()->isEnabled(); }, kWait));
        bool ended = false;
        // Connected before the press, so that a send which ends quickly is not missed.
        QObject::connect(screen, &SendMessageScreen::sendEnded, screen, [&] { ended = true; });
        click(screen->sendButton());
        auto* risk = qobject_cast<RiskDialog*>(testutil::shownDialog(QStringLiteral("riskDialog"), kWait));
        ASSERT_TRUE(risk) << "cold recipients bring the risk dialog";
        shot(QStringLiteral("08b-bulk-risk"), risk);
        click(risk->findChild<QAbstractButton*>(QStringLiteral("riskPrimaryButton")));
        ASSERT_TRUE(waitFor([&] { return ended; }, kWait));
        EXPECT_TRUE(screen->messageSent());
        shot(QStringLiteral("08c-bulk-sent"));
        const QStringList fresh = newCampaigns(before, 1);
        // Three recipients must make one campaign, not one for each of them.
        ASSERT_EQ(fresh.size(), 1);
        backToShell();
    }

    // The Schedule tab's button opens the wizard: one contact, a text, every Monday and Thursday at
    // 09:30 from a day after tomorrow. The wizard's success opens the compact shell in its place;
    // back on the desktop shell, the tab shows the new schedule first.
    void scheduleWeeklyMessage()
    {
        selectTab(2);
        auto* list = qobject_cast<ScheduleMessagesListScreenPage*>(shell()->page(2));
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }, kWait));
        click(list->fab());
        CreateScheduledMessage* wizard = nullptr;
        // The pointer is set inside the condition, because the wizard exists only after the press
        // and is ready only once its contacts have loaded.
        ASSERT_TRUE(waitFor([&] {
            return (wizard = qobject_cast<CreateScheduledMessage*>(nav()->currentPage())) && !wizard->isBusy();
        }, kWait)) << "the wizard opens with its contacts";
        EXPECT_EQ(nav()->currentRouteName(), ScheduleMessagesListScreenPage::kWizardRoute);
        ASSERT_FALSE(wizard->contactsModel()->rows().isEmpty());
        wizard->contactsModel()->toggle(wizard->contactsModel()->rows().first().key);
        // The same footer button moves the wizard on from step 0 to 1 to 2 and finally saves. Each
        // press is followed by a wait for the new step, or a later press could act on the earlier
        // one.
        click(wizard->footerButton());
        ASSERT_TRUE(waitFor([&] { return wizard->currentStep() == 1; }, kWait));
        const QString text = QStringLiteral("Weekly reminder: your appointment can be moved up to a day before.");
        wizard->messageField()->setText(text);
        click(wizard->footerButton());
        ASSERT_TRUE(waitFor([&] { return wizard->currentStep() == 2; }, kWait));
        EXPECT_EQ(wizard->recurrenceType(), "weekly");
        wizard->toggleDay(QStringLiteral("Monday"));
        wizard->toggleDay(QStringLiteral("Thursday"));
        // The scripted answers have to be in place before the pickers are asked. Two days ahead
        // keeps the start in the future at any time of day.
        pickers.pickers.dates = {QDate::currentDate().addDays(2)};
        pickers.pickers.times = {QTime(9, 30)};
        testutil::await(wizard->selectDate(), kWait);
        testutil::await(wizard->selectTime(), kWait);
        shot(QStringLiteral("08s-schedule-step"));
        click(wizard->footerButton());
        ModalDialog* done = testutil::shownDialog(QStringLiteral("scheduleResultDialog"), kWait);
        ASSERT_TRUE(done);
        EXPECT_TRUE(testutil::dialogSays(done, QStringLiteral("Message scheduled successfully!")));
        click(done->findChild<QAbstractButton*>(QStringLiteral("okButton")));
        // The wizard gives way to the compact shell without leaving a page of its own behind, so
        // one back() is enough to reach the desktop shell.
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == MobileDashboard::kRouteName; }, kWait));
        shot(QStringLiteral("08t-scheduled-compact-shell"));
        back();
        if (HasFatalFailure()) return;
        // The desktop shell stayed underneath all the time, so the pointer to its tab is still
        // good. Reading row 0 with value() gives an empty row, not a crash, while the list is
        // empty.
        ASSERT_TRUE(waitFor([&] { return !list->isLoading() && list->rows().value(0).message == text; }, kWait))
            << "the tab reloaded when the wizard's route ended";
        EXPECT_EQ(list->rows().first().formattedRecurrence(), "Weekly");
        shot(QStringLiteral("08u-schedule-tab"));
    }

    // The Broadcasts tab: a new list of two picked contacts and a pasted number, opened from the
    // list, a text sent to it; followCampaigns then finds its campaign.
    void sendToANewBroadcastList()
    {
        selectTab(3);
        auto* lists = qobject_cast<ContactGroupsPage*>(shell()->page(3));
        ASSERT_TRUE(lists);
        ASSERT_TRUE(waitFor([&] { return !lists->isLoading(); }, kWait));
        lists->_openCreateDialog();
        GroupFormDialog* form = nullptr;
        // The dialog may be a window of its own or a child of the main window, so both places are
        // searched until one of them has it.
        ASSERT_TRUE(waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((form = qobject_cast<GroupFormDialog*>(w))) return true;
            return (form = root->window()->findChild<GroupFormDialog*>()) != nullptr;
        }, kWait));
        const QString name = QStringLiteral("Road regulars");
        form->nameField()->setText(name);
        form->_openPicker();
        ContactPickerPage* picker = nullptr;
        ASSERT_TRUE(waitFor([&] {
            picker = qobject_cast<ContactPickerPage*>(nav()->currentPage());
            return picker && picker->loadState() == ContactPickerPage::LoadState::Ready;
        }, kWait));
        ASSERT_GE(picker->contacts().size(), 2);
        picker->_toggle(picker->contacts()[0].phone);
        picker->_toggle(picker->contacts()[1].phone);
        picker->_confirm();
        // The form is ready again only when it has taken over both picks and is visible after the
        // picker closed.
        ASSERT_TRUE(waitFor([&] { return form->picked().size() == 2 && form->isVisible(); }, kWait));
        // Switching to the paste mode must not drop the picks already made: 2 picked contacts and
        // 1 pasted number give the 3 members checked below.
        form->_setRecipientMode(1);
        form->pasteField()->setText(QStringLiteral("+971507000001"));
        shot(QStringLiteral("08v-broadcast-form"), form);
        form->_submit();
        ASSERT_TRUE(waitFor([&] { return !lists->isLoading() && lists->groups().value(0).name == name; }, kWait))
            << "the new list stands first";
        EXPECT_EQ(lists->groups()[0].memberCount, 3);

        // Taken after the list was created and right before the send, so that only the campaign of
        // this send counts as new.
        const QStringList before = campaignIds();
        click(lists->shownRows().value(0));
        SendComposerPage* composer = nullptr;
        ASSERT_TRUE(waitFor([&] {
            composer = qobject_cast<SendComposerPage*>(nav()->currentPage());
            return composer && !composer->isLoadingGroup();
        }, kWait));
        EXPECT_EQ(composer->memberChips().size(), 3);
        composer->input()->setPlainText(QStringLiteral("Regulars: a free hand massage with every visit this week."));
        composer->_send();
        ASSERT_TRUE(waitFor([&] { return composer->bubbles().value(0).status == SendComposerPage::Status::Sent; }, kWait));
        shot(QStringLiteral("08w-broadcast-sent"));
        const QStringList fresh = newCampaigns(before, 1);
        ASSERT_EQ(fresh.size(), 1);
        // Handed on to followCampaigns, which runs next and expects this campaign among the cards.
        m_broadcastCampaign = fresh.first();
        backToShell();
    }

    void followCampaigns()
    {
        SettingsPage* hub = openHub();
        ASSERT_TRUE(hub);
        // The row for campaigns belongs to a section that may appear after the hub itself, so
        // pressing it at once could find no row.
        ASSERT_TRUE(waitFor([&] { return hub->campaignsSectionShown(); }, kWait)) << "the demo has campaigns on";
        click(hub->row(QStringLiteral("Campaigns")));
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == "Campaigns"; }, kWait));
        auto* page = qobject_cast<CampaignsPage*>(nav()->currentPage());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }, kWait));
        EXPECT_EQ(page->body(), CampaignsPage::Body::List);
        EXPECT_FALSE(page->cards().isEmpty());
        // Empty in the failure run, where the broadcast stage is left out; there it is enough that
        // the list has cards.
        if (!m_broadcastCampaign.isEmpty()) {
            const auto cards = page->cards();
            EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [&](CampaignCard* c) { return c->campaign().id == m_broadcastCampaign; }))
                << "the broadcast's campaign is listed";
        }
        shot(QStringLiteral("08-campaigns"));
        back();
    }

    void readAnalytics()
    {
        SettingsPage* hub = openHub();
        ASSERT_TRUE(hub);
        click(hub->row(QStringLiteral("Analytics")));
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == "Analytics"; }, kWait));
        // The analytics page sits inside the page that was pushed, so it is searched for among the
        // children and not cast from the current page.
        auto* page = nav()->currentPage()->findChild<AnalyticsPage*>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->summary().has_value(); }, kWait));
        int loads = 0;
        // Right after the press the page may not be loading yet, so its idle state alone proves
        // nothing. Counting finished loads makes the wait hold out for one that ended after the
        // press.
        const auto counting = QObject::connect(page, &AnalyticsPage::loadEnded, page, [&loads] { ++loads; });
        click(page->presetChip(7));
        const bool loaded = waitFor([&] { return loads >= 1 && !page->isLoading(); }, kWait);
        // The handler writes to a local variable, so it is disconnected before the ASSERT below
        // can leave the function. That is also why the result of the wait is kept first.
        QObject::disconnect(counting);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(page->presetChip(7)->options().selected);
        ASSERT_TRUE(page->summary().has_value());
        EXPECT_GT(page->summary()->totals.total, 0) << "the demo sent messages in the last week";
        // The chip for 7 days asks for a range that counts both its ends: from the 1st to the 8th
        // makes 8 day rows.
        EXPECT_EQ(page->summary()->daily.size(), 8) << "a day row for each calendar day asked for";
        // The figures are the backend's for the period the fields show.
        const auto [from, to] = AnalyticsPage::requestRange(page->period());
        // Asks for the same range straight from the service and compares the whole summary, so a
        // figure the page mixed up or took from another period shows.
        const ReplyMap direct = testutil::await(APIService::getAnalyticsSummary(from, to), kWait);
        EXPECT_EQ(*page->summary(), AnalyticsSummary::fromJson(direct));
        shot(QStringLiteral("09-analytics"));
        back();
    }

    // The Activity tab filtered to ERROR rows and exported: one line per row shown, plus the header.
    void exportErrorReport()
    {
        selectTab(4);
        auto* page = qobject_cast<MessageReportPageList*>(shell()->page(4));
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return page->body() == MessageReportPageList::Body::Rows; }, kWait));
        page->_toggleFilters();
        // Calls the drop-down's change handler directly, without opening its popup. This only
        // fills in the filter; _apply then puts it to use.
        page->statusDropDown()->options().onChanged(QStringLiteral("ERROR"));
        page->_apply();
        ASSERT_TRUE(waitFor([&] { return page->body() == MessageReportPageList::Body::Rows; }, kWait));
        ASSERT_FALSE(page->rows().isEmpty()) << "the demo has failed messages";
        for (const ReportRow& row : page->rows()) EXPECT_EQ(row.status, "ERROR");
        shot(QStringLiteral("08x-report-errors"));
        const QString file = m_exports.filePath(QStringLiteral("errors.csv"));
        pickers.pickers.savePaths = {file};
        page->exportExcel();
        ASSERT_TRUE(waitFor([&] { return !page->exporting(); }, kWait));
        // Compared with the total of the filter and not with the rows loaded on the page, so an
        // export of only the visible page fails as soon as more rows match. With 12 failed
        // messages the file must have 13 lines.
        EXPECT_EQ(csvLines(file), page->total() + 1);
    }

    // Contacts from the hub, exported: one line per contact, plus the header.
    void exportContacts()
    {
        SettingsPage* hub = openHub();
        ASSERT_TRUE(hub);
        click(hub->row(QStringLiteral("Contacts")));
        ASSERT_TRUE(waitFor([&] { return nav()->currentRouteName() == "Contacts"; }, kWait));
        auto* page = nav()->currentPage()->findChild<ContactsListPage*>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return page->body() == ContactsListPage::Body::Rows; }, kWait));
        const QString file = m_exports.filePath(QStringLiteral("contacts.csv"));
        // The path is set before the export asks where to save, as the scripted picker answers in
        // place of a dialog.
        pickers.pickers.savePaths = {file};
        page->exportExcel();
        ASSERT_TRUE(waitFor([&] { return !page->exporting(); }, kWait));
        // Without this check a file with just a header would pass for an empty list, since 0
        // contacts also give the expected 0 + 1 lines.
        EXPECT_GT(page->total(), 0);
        EXPECT_EQ(csvLines(file), page->total() + 1);
        shot(QStringLiteral("09c-contacts"));
        back();
    }

    // Every tab of the shell and every screen row of the hub opens its real page (never an empty
    // placeholder); each leaves a picture.
    void visitEveryPage()
    {
        QStringList standIns;
        const auto isStandIn = [](QWidget* page) {
            // Judges a page by its contents: none at all, or fewer than three widgets anywhere
            // below it, counts as a placeholder. A real page that is this small would need another
            // test.
            return !page || page->findChildren<QWidget*>().size() < 3;
        };
        // Tab 0 has been seen by the earlier stages, and tab 5 is the hub, which the second loop
        // opens for each title.
        for (int i = 1; i < 5; ++i) {
            selectTab(i);
            if (HasFatalFailure()) return;
            const QString tab = shell()->tabLabel(i);
            if (isStandIn(shell()->page(i))) standIns << tab;
            shot(QStringLiteral("11-tab-") + tab.toLower());
        }
        // These titles are also the keys by which the hub's rows are found, so a renamed row has
        // to be renamed here too.
        for (const char* title : {"Contacts", "Campaigns", "Analytics", "Business Profile", "Knowledge Base", "AI Assistant",
                                  "Instagram", "Message Interval Settings", "Incoming Webhook"}) {
            SettingsPage* hub = openHub();
            ASSERT_TRUE(hub);
            if (QString::fromLatin1(title) == u"Campaigns") ASSERT_TRUE(waitFor([&] { return hub->campaignsSectionShown(); }, kWait));
            const int depth = nav()->size();
            click(hub->row(QString::fromLatin1(title)));
            // The pages have different route names, so the check is on the depth of the navigator:
            // exactly one more page than before the press.
            ASSERT_TRUE(waitFor([&] { return nav()->size() == depth + 1; }, kWait)) << title;
            if (isStandIn(nav()->currentPage())) standIns << QString::fromLatin1(title);
            // The title becomes part of the file name: "Business Profile" gives
            // "12-hub-business-profile".
            shot(QStringLiteral("12-hub-") + QString::fromLatin1(title).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
            back();
            if (HasFatalFailure()) return;
        }
        // The compact shell builds its tab pages itself: each is made here as that shell makes it.
        const QList<CCNavItem> compactTabs = MobileDashboard::navItems(false);
        for (int i = 0; i < compactTabs.size(); ++i) {
            // The page has no parent, so the pointer owns it and deletes it at the end of each
            // pass.
            std::unique_ptr<QWidget> page(MobileDashboard::makePage(i));
            ASSERT_TRUE(page) << compactTabs[i].label.toStdString();
            if (isStandIn(page.get())) standIns << QStringLiteral("compact ") + compactTabs[i].label;
        }
        // The names are gathered and checked once at the end, so that one run reports all the
        // placeholders and not only the first.
        EXPECT_TRUE(standIns.isEmpty()) << "still the \"not available yet\" stand-in: " << standIns.join(QStringLiteral(", ")).toStdString();
    }

    void logOut()
    {
        // The shell is asked for while the gate is still on top; after the press the sign-in page
        // replaces it, and the fixture's shell() would give null.
        QPointer<MorvikHomePage> home = shell();
        ASSERT_TRUE(home);
        click(home->logoutButton());
        ASSERT_TRUE(waitFor([&] { return qobject_cast<LoginPage*>(top()) != nullptr; }, kWait)) << "back on the sign-in page";
        EXPECT_FALSE(testutil::await(SharedService::loginDetails(), kWait).has_value()) << "the keyring no longer holds the login";
        shot(QStringLiteral("10-logged-out"));
    }

    // --- helpers ---

    // The new stages walk only the plain road; the failure road keeps to its three places.
    bool plain() const { return !m_faults.refusedSave && !m_faults.droppedSend && !m_faults.hang; }
    // A reply without a list of campaigns gives no ids and raises no error here, so callers have
    // to check the number they end up with.
    static QStringList campaignIds()
    {
        QStringList ids;
        for (const QJsonValue& c : testutil::await(APIService::listCampaigns(), kWait).value(u"campaigns").toArray())
            ids << c[u"id"].toString();
        return ids;
    }
    // The campaigns the backend started since `before`, once there are `count` of them.
    static QStringList newCampaigns(const QStringList& before, int count)
    {
        // The list is rebuilt at each poll, as adding to it would enter the same id again and
        // again. If the time runs out, the ids found so far are returned, and the caller's check
        // on the size reports it.
        QStringList fresh;
        waitFor([&] {
            fresh.clear();
            for (const QString& id : campaignIds())
                if (!before.contains(id)) fresh << id;
            return fresh.size() >= count;
        }, kWait);
        return fresh;
    }
    // The lines of an exported file, a last empty one not counted.
    static qsizetype csvLines(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // A file that ends with a line break splits into one piece too many: "a\nb\n" gives "a",
        // "b" and "", which is counted as 2. Trimming also catches a last piece holding only a
        // carriage return.
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        return lines.size();
    }
    // Gives null when any step on the way fails, so that the stage's own ASSERT reports it. Only a
    // home that has finished loading is returned, because callers read its count at once.
    KnowledgeHomePage* openKnowledgeHome()
    {
        SettingsPage* hub = openHub();
        if (!hub) return nullptr;
        click(hub->row(QStringLiteral("Knowledge Base")));
        if (!waitFor([&] { return nav()->currentRouteName() == KnowledgeHomePage::kRouteName; }, kWait)) return nullptr;
        auto* home = qobject_cast<KnowledgeHomePage*>(nav()->currentPage());
        return home && waitFor([&] { return !home->isLoading(); }, kWait) ? home : nullptr;
    }
    // Back on the shell from whatever pages a stage pushed.
    void backToShell()
    {
        // Pops one page at a time and gives each pop up to 2 seconds to show the gate. The limit
        // of 5 keeps a page that will not go from holding the loop forever; the ASSERT below then
        // fails the stage.
        for (int i = 0; i < 5 && !gate(); ++i) {
            nav()->pop();
            waitFor([&] { return gate() != nullptr || !nav()->currentPage(); }, 2000);
        }
        ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }, kWait));
    }

    static QString shotDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots/e2e/"); }
    // The window (or a dialog standing over it) as the operator sees it at this stage.
    void shot(const QString& stage, QWidget* what = nullptr)
    {
        // Lets the event loop run briefly, so that pending layout and painting are done before the
        // picture is taken.
        testutil::spin(80);
        // The run's name comes first, so the two tests do not overwrite each other's pictures:
        // "road-04-ai-draft.png" and "road-faults-04-ai-draft.png".
        const QString file = shotDir() + m_name + QLatin1Char('-') + stage + QStringLiteral(".png");
        EXPECT_TRUE((what ? what : root->window())->grab().save(file)) << file.toStdString();
    }
    Navigator* nav() const { return root->navigator(); }
    QWidget* top() const { return nav()->currentPage(); }
    // Null whenever another page lies on top, which is how the helpers tell whether a stage is
    // back on the shell.
    DashboardPage* gate() const { return qobject_cast<DashboardPage*>(top()); }
    // Null when the gate is covered or holds no desktop shell, so it has to be asked for again
    // after each navigation and not kept.
    MorvikHomePage* shell() const { return gate() ? qobject_cast<MorvikHomePage*>(gate()->homeShell()) : nullptr; }

    // Accepts null and fails on it, so lookups can be passed straight in. The failure ends only
    // this helper; the calling stage goes on to its next check.
    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        ASSERT_TRUE(waitFor([&] { return w->isVisible() && !w->rect().isEmpty(); }, kWait));
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void selectTab(int index)
    {
        ASSERT_TRUE(shell());
        click(shell()->navItem(index));
        // The tab counts as selected only when its page exists too, as callers cast that page
        // right away.
        ASSERT_TRUE(waitFor([&] { return shell()->selectedIndex() == index && shell()->page(index); }, kWait));
    }
    // Back on the shell (from a pushed page), on its Settings tab.
    SettingsPage* openHub()
    {
        // Pops one page at most, so a stage that went deeper has to return with backToShell before
        // the next one opens the hub.
        if (!gate()) nav()->pop();
        if (!waitFor([&] { return shell() != nullptr; }, kWait)) return nullptr;
        selectTab(5);
        return qobject_cast<SettingsPage*>(shell()->page(5));
    }
    void back()
    {
        // For stages that pushed a single page: after one pop the gate must be on top. Deeper
        // stages use backToShell.
        nav()->pop();
        ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }, kWait));
    }
    void consent()
    {
        ModalDialog* dialog = testutil::shownDialog(QStringLiteral("autoReplyConsentDialog"), kWait);
        ASSERT_TRUE(dialog) << "switching auto-reply on asks for consent";
        // The box is ticked before the button is pressed, since the button stands for a consent
        // that has to be given first.
        click(dialog->findChild<QAbstractButton*>("consentBox"));
        shot(QStringLiteral("06-consent"), dialog);
        click(dialog->findChild<QPushButton*>("enableAutoReplyButton"));
    }
    static QAbstractButton* cardAction(AiSuggestionCard* card, const QString& key)
    {
        // The buttons are told apart by a property and not by their label, so a change of wording
        // does not break the lookup.
        for (auto* b : card->findChildren<QAbstractButton*>())
            if (b->property("actionKey").toString() == key) return b;
        return nullptr;
    }
    static bool threadHas(ConversationPage* thread, const QString& text)
    {
        for (const ThreadMessage& m : thread->messages())
            if (m.text == text) return true;
        return false;
    }
    QString snackText() const
    {
        // Gives an empty string when there is no application or no bar, so it can be polled at any
        // time and used in failure messages.
        SnackBarWidget* bar = root ? OverlayHost::of(root->window())->currentSnackBar() : nullptr;
        return bar ? bar->text() : QString();
    }
    void hideSnack() const { OverlayHost::of(root->window())->hideCurrentSnackBar(); }
    void addFault(const QJsonObject& rule)
    {
        // The backend answers with the rule it has taken in. Without this check a rule it did not
        // accept would let the stage run with no fault at all.
        const QJsonObject added = backend.control(QStringLiteral("faults"), rule);
        ASSERT_TRUE(added.value(u"rule").isObject()) << QJsonDocument(added).toJson().toStdString();
    }

    DevBackend backend{{QStringLiteral("--manual-link")}};
    // Date and time pickers answer as scripted; no real dialog opens.
    ScopedFakePickers pickers;
    // Declared before the application, so it is destroyed after it, and the application never
    // outlives the session it uses.
    SocketService session{fastSocketIoOptions()};
    std::unique_ptr<MyApp> root;
    Faults m_faults;
    QString m_name;
    // Written by sendToANewBroadcastList and read by followCampaigns; while it is empty, the check
    // for that campaign is skipped.
    QString m_broadcastCampaign;
    QTemporaryDir m_exports;  // the campaign of the broadcast stage's send
};

// Empty braces leave all three switches off, so this run goes through the full set of stages.
TEST_F(OperatorRoad, WalksTheConsole) { walk({}, QStringLiteral("road")); }

TEST_F(OperatorRoad, CarriesOnThroughARefusedSaveADroppedSendAndAHang)
{
    // The three values follow the order of the fields: refused save, dropped send, hang.
    walk({true, true, true}, QStringLiteral("road-faults"));
}

} // namespace
