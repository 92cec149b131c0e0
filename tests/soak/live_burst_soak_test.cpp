// The console under a burst of live events from the local backend: customer messages, AI drafts and
// automatic sends over the newest conversations, 200 a second for 30 seconds, while a thread is open
// and the operator types into it. Afterwards every row matches what the backend holds, no row or
// bubble is doubled, nothing typed is lost, the UI thread never stalled for long, and resident memory
// settles back once the burst is over. The figures are printed for the record.
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/my_app.h"
#include "pages/v2/conversation_page.h"
#include "platform/app_config.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/socketio_peer.h"
#include "support/stall_watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <iostream>

using testutil::waitFor;

namespace {

constexpr int kWait = 20000;
constexpr int kRate = 200;        // events a second
constexpr int kSeconds = 30;      // of burst
constexpr int kConversations = 20;
constexpr int kIdleMs = 10000;    // before memory is measured again
constexpr qint64 kMaxStallMs = 100;
constexpr int kAskEveryMs = 250;  // how often the test asks the backend how far the burst is

// Resident memory in bytes, after handing freed heap back to the system so that the figure shows
// what is still held rather than what the allocator keeps in reserve.
qint64 residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

using testutil::processCpuNs;
using testutil::StallWatch;
using testutil::threadCpuNs;

// Runs the event loop as the console's own does (asleep until something happens) and checks the
// condition every `everyMs`, until it holds or the bound passes. A check that asks the backend costs
// the console a request: asked in a tight loop, the asking would be most of what the CPU figure
// measures.
bool waitAsking(const std::function<bool()>& condition, int timeoutMs, int everyMs)
{
    if (condition()) return true;
    QEventLoop loop;
    QTimer check;
    bool held = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if ((held = condition())) loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(everyMs);
    bound.start(testutil::scaledBound(timeoutMs));
    loop.exec();
    return held;
}

class LiveBurstSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        Motion::setReduced(true);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        AppConfig::setSocketOrigin(QUrl());
        ASSERT_TRUE(testutil::await(SharedService::setLoginDetails(backend.instanceId(), backend.token()), kWait));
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
        Motion::setReduced(false);
    }
    static QString shotDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots/soak/"); }

    // The backend's rows by phone.
    QHash<QString, QJsonObject> backendRows() const
    {
        QHash<QString, QJsonObject> rows;
        for (const QJsonValue& v : backend.read(QStringLiteral("conversations")).value(u"rows").toArray()) {
            const QJsonObject row = v.toObject();
            if (row.value(u"channel").toString() != u"instagram") rows.insert(row.value(u"customerPhone").toString(), row);
        }
        return rows;
    }

    // Where the console's rows differ from the backend's; empty when they agree. The open
    // conversation's unread count is the console's to clear, so it is not compared.
    QStringList mismatches(const QString& openPhone) const
    {
        QStringList out;
        const QHash<QString, QJsonObject> truth = backendRows();
        QHash<QString, int> seen;
        for (const Conversation& c : root->providers().inbox().conversations()) {
            if (c.isInstagram()) continue;
            if (++seen[c.customerPhone] == 2) out << QStringLiteral("%1: two rows").arg(c.customerPhone);
            const QJsonObject want = truth.value(c.customerPhone);
            if (want.isEmpty()) {
                out << QStringLiteral("%1: not at the backend").arg(c.customerPhone);
                continue;
            }
            if (c.lastMessage != want.value(u"lastMessage").toString())
                out << QStringLiteral("%1: last message \"%2\", the backend's \"%3\"")
                           .arg(c.customerPhone, c.lastMessage, want.value(u"lastMessage").toString());
            if (c.customerPhone != openPhone && c.unreadCount != want.value(u"unreadCount").toInt())
                out << QStringLiteral("%1: %2 unread, the backend's %3")
                           .arg(c.customerPhone).arg(c.unreadCount).arg(want.value(u"unreadCount").toInt());
        }
        return out;
    }

    DevBackend backend{{QStringLiteral("--linked"), QStringLiteral("--quiet")}};
    SocketService session{fastSocketIoOptions()};
    std::unique_ptr<MyApp> root;
};

TEST_F(LiveBurstSoak, ABurstOfLiveEventsLosesAndDoublesNothing)
{
    root = std::make_unique<MyApp>();
    root->window()->resize(1280, 800);
    testutil::await(root->start(), kWait);
    DashboardPage* gate = nullptr;
    ASSERT_TRUE(waitFor([&] {
        gate = qobject_cast<DashboardPage*>(root->navigator()->currentPage());
        return gate && gate->view() == DashboardPage::View::Linked;
    }, kWait)) << "the stored login opens the linked shell";
    auto* shell = qobject_cast<MorvikHomePage*>(gate->homeShell());
    ASSERT_TRUE(shell);
    auto* split = qobject_cast<DeskMessagesSplit*>(shell->page(0));
    ASSERT_TRUE(split);
    ASSERT_TRUE(waitFor([&] { return split->isWide(); }, kWait));

    InboxProvider& inbox = root->providers().inbox();
    if (inbox.count() == 0) inbox.refresh();
    ASSERT_TRUE(waitFor([&] { return inbox.count() >= 3 && !inbox.loading(); }, kWait));

    // The thread of the newest WhatsApp conversation, which the burst writes to.
    std::optional<Conversation> open;
    for (const Conversation& c : inbox.conversations())
        if (!c.isInstagram() && !open) open = c;
    ASSERT_TRUE(open);
    split->select(*open);
    ConversationPage* thread = nullptr;
    ASSERT_TRUE(waitFor([&] {
        thread = split->thread();
        return thread && !thread->loading() && !thread->messages().isEmpty();
    }, kWait));
    const int bubblesBefore = int(thread->messages().size());
    const int storedBefore = backendRows().value(open->customerPhone).value(u"messageCount").toInt();
    ASSERT_GT(storedBefore, 0);

    // Settle, then take the memory figure the burst's aftermath is held to.
    testutil::spin(500);
    const qint64 memoryBefore = residentBytes();

    // The operator types while the burst runs: one key every 40 ms.
    QPointer<QPlainTextEdit> input = thread->input();
    ASSERT_TRUE(input);
    input->setFocus();
    QString typed;
    QTimer typing;
    typing.setInterval(40);
    const QString phrase = QStringLiteral("We have a table at eight. ");
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (!input) return;
        const QChar key = phrase.at(typed.size() % phrase.size());
        QTest::keyClicks(input, QString(key));
        typed += key;
    });

    StallWatch stalls;
    const qint64 cpuAtStart = processCpuNs();
    const qint64 uiCpuAtStart = threadCpuNs();
    QElapsedTimer burstClock;
    burstClock.start();
    const QJsonObject started = backend.control(QStringLiteral("burst"),
        {{"rate", kRate}, {"seconds", kSeconds}, {"conversations", kConversations}, {"seed", 7}});
    ASSERT_TRUE(started.value(u"ok").toBool()) << QJsonDocument(started).toJson().toStdString();
    stalls.start();
    typing.start();
    QJsonObject burst;
    ASSERT_TRUE(waitAsking([&] {
        burst = backend.read(QStringLiteral("burst")).value(u"burst").toObject();
        return !burst.value(u"running").toBool(true);
    }, (kSeconds + 60) * 1000, kAskEveryMs)) << "the burst ends";
    typing.stop();
    const int events = burst.value(u"sent").toInt();
    EXPECT_EQ(events, kRate * kSeconds);
    EXPECT_EQ(burst.value(u"failed").toInt(), 0);

    // The last events are on their way: wait until the console agrees with the backend.
    const QString phone = open->customerPhone;
    waitAsking([&] { return mismatches(phone).isEmpty(); }, kWait, kAskEveryMs);
    stalls.stop();
    // The console's share of one core from the first event to the last one taken in: every thread
    // of the process (the socket's and the network's too), and the UI thread alone.
    const double burstMs = double(burstClock.nsecsElapsed()) / 1e6;
    const double cpuShare = double(processCpuNs() - cpuAtStart) / 1e6 / burstMs;
    const double uiCpuShare = double(threadCpuNs() - uiCpuAtStart) / 1e6 / burstMs;
    EXPECT_EQ(mismatches(phone), QStringList()) << "every row as the backend holds it, none doubled";
    QTest::qWait(0);
    {
        // Freed at once: a window-sized picture held until the memory figure would count against it.
        const QImage shot = root->window()->grab().toImage();
        EXPECT_TRUE(shot.save(shotDir() + QStringLiteral("after-burst.png")));
    }

    // The open thread took each new message once.
    const int storedAfter = backendRows().value(phone).value(u"messageCount").toInt();
    ASSERT_TRUE(split->thread() == thread) << "the thread stayed open";
    EXPECT_TRUE(waitFor([&] { return int(thread->messages().size()) - bubblesBefore >= storedAfter - storedBefore; }, kWait));
    EXPECT_EQ(int(thread->messages().size()) - bubblesBefore, storedAfter - storedBefore);
    QHash<QString, int> texts;
    for (const ThreadMessage& m : thread->messages())
        if (m.text.startsWith(u"Burst ") && ++texts[m.text] == 2) ADD_FAILURE() << "doubled bubble " << m.text.toStdString();

    // Nothing typed was lost.
    ASSERT_TRUE(input);
    EXPECT_EQ(input->toPlainText(), typed);
    EXPECT_GT(typed.size(), kSeconds * 10);

    EXPECT_LE(stalls.longestCpuMs(), kMaxStallMs) << "the UI thread was busy without a break";

    // Idle for a while, then memory is back near where it was.
    testutil::spin(kIdleMs);
    const qint64 memoryAfter = residentBytes();
    ASSERT_GT(memoryBefore, 0);
    const qint64 grown = memoryAfter - memoryBefore;
    EXPECT_TRUE(grown <= memoryBefore / 10 || grown <= 5 * 1024 * 1024)
        << "resident memory grew by " << grown / 1024 << " KiB";

    std::cout << "[ soak ] " << events << " events in " << kSeconds << " s over " << kConversations
              << " conversations (" << burst.value(u"kinds").toObject().value(u"inbound").toInt() << " messages, "
              << burst.value(u"kinds").toObject().value(u"draft").toInt() << " drafts, "
              << burst.value(u"kinds").toObject().value(u"autosent").toInt() << " automatic sends); "
              << storedAfter - storedBefore << " new bubbles in the open thread; " << typed.size()
              << " keys typed; longest UI stall " << stalls.longestCpuMs() << " ms busy ("
              << stalls.longestWallMs() << " ms of wall time); CPU " << qRound(cpuShare * 100)
              << " % of one core over the burst (UI thread " << qRound(uiCpuShare * 100) << " %); resident "
              << memoryBefore / 1024 << " KiB before, " << memoryAfter / 1024 << " KiB after " << kIdleMs / 1000
              << " s idle" << std::endl;
}

} // namespace
