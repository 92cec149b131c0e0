// The main road through the console against the local demo backend: the sign-in page, a sign-in with
// the demo credentials, the linking code, the phone linking ("ready") into the desktop shell on
// Messages with the demo conversations, a customer message moving its conversation to the top, and a
// lost link ("disconnect") bringing the linking view back. Each stage leaves a screenshot under
// <build>/screenshots/e2e/.
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/login_page.h"
#include "pages/my_app.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_page.h"
#include "platform/app_config.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/socketio_peer.h"

#include <QJsonDocument>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using testutil::waitFor;

namespace {

constexpr int kWait = 15000;

class GateRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        Motion::setReduced(true);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        AppConfig::setSocketOrigin(QUrl());
        AppConfig::setSiteBaseUrl(backend.apiBase().resolved(QUrl(QStringLiteral("site/"))));
        // The real keyring of the suite's private session; nobody is signed in at the start.
        testutil::await(SharedService::removeLoginDetails());
        SocketService::setInstance(&session);
        QDir().mkpath(shotDir());
    }
    void TearDown() override
    {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SocketService::setInstance(nullptr);
        testutil::await(SharedService::removeLoginDetails());
        AppConfig::setApiBaseUrl(QUrl());
        AppConfig::setSiteBaseUrl(QUrl());
        Motion::setReduced(false);
    }

    static QString shotDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots/e2e/"); }
    void shot(const QString& name)
    {
        testutil::spin(100);
        EXPECT_TRUE(root->window()->grab().save(shotDir() + name + QStringLiteral(".png"))) << name.toStdString();
    }
    QWidget* top() const { return root->navigator()->currentPage(); }
    DashboardPage* gate() const { return qobject_cast<DashboardPage*>(top()); }

    // From the sign-in page with the demo credentials to the gate.
    void signIn()
    {
        auto* login = qobject_cast<LoginPage*>(top());
        ASSERT_TRUE(login) << "signed out, the first screen is the sign-in page";
        QTest::keyClicks(login->instanceField(), backend.instanceId());
        QTest::keyClicks(login->tokenField(), backend.token());
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }, kWait));
    }
    // The phone links: the desktop shell's Messages tab, list and thread side by side, with rows.
    DeskMessagesSplit* link()
    {
        // A phone scans a code the gate shows, by when the gate's session is in the instance's room:
        // a "ready" pushed before the join would reach nobody.
        if (!waitFor([&] { return session.linkState() == SocketService::LinkState::Live; }, kWait)) return nullptr;
        backend.control(QStringLiteral("ready"));
        if (!waitFor([&] { return gate()->view() == DashboardPage::View::Linked; }, kWait)) return nullptr;
        auto* shell = qobject_cast<MorvikHomePage*>(gate()->homeShell());
        auto* split = shell ? qobject_cast<DeskMessagesSplit*>(shell->page(0)) : nullptr;
        InboxProvider& inbox = root->providers().inbox();
        if (!split || !waitFor([&] { return split->isWide() && inbox.count() >= 3 && !inbox.loading(); }, kWait)) return nullptr;
        return split;
    }
    // Opens the conversation with this phone in the split's pane.
    ConversationPage* open(DeskMessagesSplit* split, const QString& phone)
    {
        InboxProvider& inbox = root->providers().inbox();
        for (int i = 0; i < inbox.count(); ++i)
            if (inbox.at(i).customerPhone == phone) split->select(inbox.at(i));
        if (!waitFor([&] { return split->thread() && split->thread()->params().phone == phone && !split->thread()->loading(); },
                     kWait))
            return nullptr;
        return split->thread();
    }
    // Every file under the suite's private home (settings, keyring, caches) that holds `text`.
    static QStringList filesHolding(const QString& text)
    {
        QStringList out;
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8())) out << f.fileName();
        }
        return out;
    }

    DevBackend backend{{QStringLiteral("--manual-link")}};
    SocketService session{fastSocketIoOptions()};
    std::unique_ptr<MyApp> root;
};

TEST_F(GateRoad, SignInLinkWorkAndLoseTheLink)
{
    root = std::make_unique<MyApp>();
    testutil::await(root->start(), kWait);
    auto* login = qobject_cast<LoginPage*>(top());
    ASSERT_TRUE(login) << "signed out, the first screen is the sign-in page";
    shot(QStringLiteral("01-login"));

    QTest::keyClicks(login->instanceField(), backend.instanceId());
    QTest::keyClicks(login->tokenField(), backend.token());
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }, kWait)) << "the demo credentials sign in";
    EXPECT_EQ(root->navigator()->size(), 1);

    DashboardPage* g = gate();
    ASSERT_TRUE(waitFor([&] { return g->view() == DashboardPage::View::Linking; }, kWait));
    ASSERT_TRUE(g->authorizationWidget());
    EXPECT_TRUE(waitFor([&] { return !g->authorizationWidget()->qrCode().isNull(); }, kWait)) << "the backend's code is shown";
    const QString firstCode = g->qrImage();
    shot(QStringLiteral("02-qr-code"));

    backend.control(QStringLiteral("ready"));
    ASSERT_TRUE(waitFor([&] { return g->view() == DashboardPage::View::Linked; }, kWait));
    auto* shell = qobject_cast<MorvikHomePage*>(g->homeShell());
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->selectedIndex(), 0);
    EXPECT_EQ(shell->tabLabel(0), "Messages");

    // The inbox list is a later screen: load what it would show, as it will on its first build.
    InboxProvider& inbox = root->providers().inbox();
    // A load the shell starts meanwhile supersedes this one (whose future then ends unapplied), so
    // wait for the rows rather than for this load.
    if (inbox.count() == 0) inbox.refresh();
    ASSERT_TRUE(waitFor([&] { return inbox.count() >= 3; }, kWait)) << "the demo conversations";
    shot(QStringLiteral("03-linked-shell"));

    // A customer of the third row writes: that row goes to the top with one more unread.
    int index = -1;
    for (int i = 2; i < inbox.count() && index < 0; ++i) {
        if (!inbox.at(i).isInstagram() && !inbox.at(i).customerPhone.isEmpty()) index = i;
    }
    ASSERT_GE(index, 0);
    const Conversation before = inbox.at(index);
    const QJsonObject said = backend.control(QStringLiteral("inbound"),
                                             {{"phone", before.customerPhone}, {"text", "Is the table for four still free?"}});
    ASSERT_TRUE(said.value(u"ok").toBool()) << QJsonDocument(said).toJson().toStdString();
    ASSERT_TRUE(waitFor([&] { return inbox.at(0).customerPhone == before.customerPhone; }, kWait));
    EXPECT_EQ(inbox.at(0).lastMessage, "Is the table for four still free?");
    EXPECT_EQ(inbox.at(0).unreadCount, before.unreadCount + 1);
    EXPECT_EQ(inbox.at(0).lastMessageDirection, "inbound");
    shot(QStringLiteral("04-customer-message"));

    // The link drops: the shell goes, and the linking view comes back with a new code.
    QPointer<MorvikHomePage> gone = shell;
    backend.control(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&] { return gone.isNull(); }, kWait));
    ASSERT_TRUE(waitFor([&] { return g->view() == DashboardPage::View::Linking; }, kWait));
    EXPECT_TRUE(waitFor([&] { return !g->authorizationWidget()->qrCode().isNull(); }, kWait));
    EXPECT_NE(g->qrImage(), firstCode);
    shot(QStringLiteral("05-linking-again"));

    // Linked again: a fresh shell on its first tab.
    backend.control(QStringLiteral("ready"));
    ASSERT_TRUE(waitFor([&] { return g->view() == DashboardPage::View::Linked; }, kWait));
    auto* fresh = qobject_cast<MorvikHomePage*>(g->homeShell());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->selectedIndex(), 0);
}

TEST_F(GateRoad, AReplyTypedButNotSentOutlivesADropAndRelinkUntilItIsSentOrTheOperatorLogsOut)
{
    root = std::make_unique<MyApp>();
    root->window()->resize(1280, 800);
    testutil::await(root->start(), kWait);
    signIn();
    if (HasFatalFailure()) return;
    DeskMessagesSplit* split = link();
    ASSERT_TRUE(split);
    InboxProvider& inbox = root->providers().inbox();
    QString phone;
    for (int i = 0; i < inbox.count() && phone.isEmpty(); ++i)
        if (!inbox.at(i).isInstagram() && !inbox.at(i).customerPhone.isEmpty()) phone = inbox.at(i).customerPhone;
    ASSERT_FALSE(phone.isEmpty());

    ConversationPage* thread = open(split, phone);
    ASSERT_TRUE(thread);
    const QString typed = QStringLiteral("Your table for four is booked for Thursday at 8 — شكراً لك");
    QTest::keyClicks(thread->input(), QStringLiteral("Your table for four is booked for Thursday at 8"));
    thread->input()->insertPlainText(QStringLiteral(" — شكراً لك"));
    ASSERT_EQ(thread->input()->toPlainText(), typed);

    // The WhatsApp link drops: the shell goes with the open thread, and the phone links again.
    QPointer<QWidget> shell = gate()->homeShell();
    backend.control(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&] { return shell.isNull() && gate()->view() != DashboardPage::View::Linked; }, kWait));
    split = link();
    ASSERT_TRUE(split) << "a fresh shell";
    EXPECT_EQ(split->thread(), nullptr) << "nothing is open in the fresh shell";
    thread = open(split, phone);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->input()->toPlainText(), typed) << "the reply comes back when its conversation opens again";
    EXPECT_TRUE(thread->canSend());
    EXPECT_EQ(filesHolding(QStringLiteral("Your table for four")), QStringList{}) << "nothing of it goes to disk";
    shot(QStringLiteral("06-unsent-reply-back"));

    // Sent, it is not offered again.
    QTest::mouseClick(thread->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !thread->sending() && thread->input()->toPlainText().isEmpty(); }, kWait));
    const QString key = thread->controller()->unsentKey();
    EXPECT_EQ(inbox.unsentReplies().text(key), "");

    // Typed again and left; a logout forgets it, so the next login never sees it.
    QTest::keyClicks(thread->input(), QStringLiteral("A second thought"));
    EXPECT_EQ(inbox.unsentReplies().text(key), "A second thought");
    auto* home = qobject_cast<MorvikHomePage*>(gate()->homeShell());
    ASSERT_TRUE(home);
    QTest::mouseClick(home->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<LoginPage*>(top()) != nullptr; }, kWait));
    EXPECT_EQ(inbox.unsentReplies().size(), 0);
    signIn();
    if (HasFatalFailure()) return;
    split = link();
    ASSERT_TRUE(split);
    thread = open(split, phone);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->input()->toPlainText(), "");
}

} // namespace
