// A scheduled message's road against the local backend: the Schedule tab opens the wizard, which
// creates a weekly schedule in another time zone with an attachment (the first upload meets a
// backend that hangs past the request timeout and reports the failure; the second succeeds), the
// tab shows it after the wizard's route ends, and deleting it from the tab removes it.
#include "api/socket_service.h"
#include "model/schedule_wizard.h"
#include "pages/mobile_dashboard.h"
#include "pages/v2/create_schedule_page.h"
#include "pages/v2/media_attachment_controller.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/dev_backend.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/socketio_peer.h"
#include "support/test_window.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_text_field.h"

#include <QAbstractButton>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// Runs one schedule through its whole life inside a Navigator: the list page stays on the stack
// while the wizard is filled and submitted twice above it, and is then used to delete the result.
// Beside what the pages show, the test reads the backend's request log, where socketEvents()
// counts the session's events by name. The socket instance, request timeout and API base are set
// through static calls and outlive a test, so TearDown puts them back.
class ScheduleRoad : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        AppConfig::setSocketOrigin(QUrl());
        stores.signIn(backend.instanceId(), backend.token());
        SocketService::setInstance(&session);
        session.connectAndListen();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        window.resize(900, 760);
    }
    void TearDown() override
    {
        // Dialogs go first, then the navigator with its pages. The posted deferred deletes are
        // then run by hand, so objects released with deleteLater() are gone while the session and
        // the backend still exist.
        testutil::deleteDialogs();
        delete nav;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The session is a member of the fixture, so the global pointer would dangle after the
        // test.
        SocketService::setInstance(nullptr);
        // Repeated here because a failed assertion can leave the test while the short timeout is
        // still set.
        HttpClient::setTransferTimeout({});
        AppConfig::setApiBaseUrl(QUrl());
        WindowTest::TearDown();
    }
    int socketEvents(const QString& name) const
    {
        int n = 0;
        // The comparison gives true or false, which adds 1 or 0.
        for (const QJsonValue& r : backend.requests()) n += r[u"path"] == QJsonValue(name);
        return n;
    }

    DevBackend backend;
    ScopedFakeStores stores;
    ScopedFakePickers pickers;
    // Declared after the backend and therefore destroyed before it.
    SocketService session{fastSocketIoOptions()};
    // Null until SetUp gets that far. TearDown runs even after a failed SetUp, and deleting null
    // does nothing.
    Navigator* nav = nullptr;
};

} // namespace

TEST_F(ScheduleRoad, CreateInAnotherTimeZoneFindAndDelete)
{
    nav->push(new QWidget, QStringLiteral("Home"));
    auto* list = new ScheduleMessagesListScreenPage(false);
    nav->push(list, QStringLiteral("Schedule"));
    ASSERT_TRUE(waitFor([&] { return !list->isLoading() && !list->rows().isEmpty(); }, 15000));
    const int before = list->pageCount();

    list->openWizard();
    CreateScheduledMessage* wizard = nullptr;
    // The cast gives null until the wizard is the current page, so each poll assigns the pointer
    // again and asks isBusy() only once it is set.
    ASSERT_TRUE(waitFor([&] { return (wizard = qobject_cast<CreateScheduledMessage*>(nav->currentPage())) && !wizard->isBusy(); },
                        15000));
    ASSERT_FALSE(wizard->contacts().isEmpty());
    // The number comes from the first of contacts(), the tick below goes to the model's first row.
    // The later check of messageTo holds only if both are the same contact.
    const QString number = ScheduleWizard::contactRecipients({wizard->contacts().first()}).value(0);
    wizard->contactsModel()->toggle(wizard->contactsModel()->rows().first().key);
    wizard->nextStep();
    // The millisecond stamp keeps the text from matching a schedule that was already in the list.
    const QString text = QStringLiteral("Road check %1").arg(QDateTime::currentMSecsSinceEpoch());
    wizard->messageField()->setText(text);
    QTemporaryDir dir;
    QFile file(dir.filePath("price-list.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 demo");
    // Closing flushes the bytes to disk before the attachment is added.
    file.close();
    testutil::await(wizard->attachmentController()->addAttachments({MediaAttachment::make(file.fileName(), "pdf")}));
    wizard->attachmentController()->updateCaption(0, "Prices");
    wizard->nextStep();
    // Steps count from 0, so two accepted nextStep() calls end at 2.
    ASSERT_EQ(wizard->currentStep(), 2);
    wizard->toggleDay("Tuesday");
    wizard->toggleDay("Friday");
    wizard->setTimezone("Asia/Tokyo");
    // Three days ahead is still in the future in Tokyo, where the date may already be tomorrow's.
    pickers.pickers.dates = {QDate::currentDate().addDays(3)};
    pickers.pickers.times = {QTime(7, 45)};
    testutil::await(wizard->selectDate());
    testutil::await(wizard->selectTime());

    // A backend that hangs: the request timeout ends the wait with the failure, not a stuck overlay.
    backend.control("faults", {{"method", "POST"}, {"path", "schedule-message"}, {"hangMs", 5000}, {"times", 1}});
    // 400 ms is well under the 5000 ms hang, so the client gives up first. The fault applies once,
    // which leaves the second submission to the real handler.
    HttpClient::setTransferTimeout(std::chrono::milliseconds(400));
    wizard->nextStep();
    ModalDialog* failed = testutil::shownDialog("scheduleResultDialog", 15000);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(testutil::dialogSays(failed, "Failed to schedule message"));
    // Restored before the retry, whose upload may need more than 400 ms.
    HttpClient::setTransferTimeout({});
    failed->findChild<QAbstractButton*>("okButton")->click();
    ASSERT_TRUE(waitFor([&] { return !wizard->isSubmitting(); }));
    // A failure keeps the wizard open with its input, so the retry below fills in nothing again.
    EXPECT_EQ(nav->currentPage(), wizard);

    wizard->nextStep();
    ModalDialog* done = testutil::shownDialog("scheduleResultDialog", 15000);
    ASSERT_TRUE(done);
    EXPECT_TRUE(testutil::dialogSays(done, "Message scheduled successfully!"));
    done->findChild<QAbstractButton*>("okButton")->click();
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == MobileDashboard::kRouteName; }));
    ASSERT_TRUE(waitFor([&] { return socketEvents("schedule-job") >= 2; }, 15000));

    // The tab, still below the shell, has loaded again and shows the new schedule first.
    ASSERT_TRUE(waitFor([&] { return !list->isLoading() && list->rows().value(0).message == text; }, 15000));
    // A copy, because the list reloads after the deletion and the row's id is still compared then.
    const ScheduleDataModel row = list->rows().first();
    EXPECT_EQ(row.timezone, "Asia/Tokyo");
    EXPECT_EQ(row.messageTo, QStringList{number});
    EXPECT_EQ(row.formattedRecurrence(), "Weekly");
    // The days are the toggled ones, whatever weekday the picked date falls on. The time stays as
    // entered in the schedule's zone; converted to UTC it would read 22:45.
    EXPECT_EQ(row.formattedTime(), QString::fromUtf8("Tuesday, Friday • 07:45"));
    EXPECT_GE(list->pageCount(), before);

    // Back on the tab, the schedule is deleted through the sheet and the confirmation.
    nav->pop();
    ASSERT_TRUE(waitFor([&] { return nav->currentPage() == list && list->isVisible(); }));
    // Counted right before the deletion, so that exactly one further event can be expected from
    // it.
    const int jobs = socketEvents("schedule-job");
    list->confirmDelete(*row.id);
    QAbstractButton* entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = window.findChild<QAbstractButton*>("deleteEntry")) && entry->isVisible(); }));
    entry->click();
    ModalDialog* confirm = testutil::shownDialog("deleteScheduleDialog", 15000);
    ASSERT_TRUE(confirm);
    confirm->findChild<QAbstractButton*>("confirmButton")->click();
    // Waiting for the load to end matters, since a list emptied during a reload would also lack
    // the id.
    ASSERT_TRUE(waitFor([&] {
        return !list->isLoading() &&
               std::none_of(list->rows().begin(), list->rows().end(), [&](const ScheduleDataModel& r) { return r.id == row.id; });
    }, 15000));
    ASSERT_TRUE(waitFor([&] { return socketEvents("schedule-job") == jobs + 1; }, 15000));
}
