// The console under a burst of live events from the local backend: customer messages, AI drafts and
// automatic sends over the newest conversations, 200 a second for 30 seconds, while a thread is open
// and the operator types into it. Afterwards every row matches what the backend holds, no row or
// bubble is doubled, nothing typed is lost, the UI thread never stalled for long, and resident memory
// settles back once the burst is over. The figures are printed for the record.
//
// With CC_SOAK_SCALE set, the same burst also runs against 10,000 generated conversations, once with
// the first page loaded and once with 10,000 rows loaded by scrolling the list to its end page after
// page, each with a thread open and without one, and the figures are printed side by side.
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/my_app.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/inbox_page.h"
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
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

using testutil::waitFor;

namespace {

constexpr int kWait = 20000;
constexpr int kRate = 200;        // events a second
constexpr int kSeconds = 30;      // of burst
constexpr int kConversations = 20;
constexpr int kIdleMs = 10000;    // before memory is measured again
constexpr qint64 kMaxStallMs = 100;
constexpr int kAskEveryMs = 250;  // how often the test looks whether the burst is in, or asks the backend
constexpr int kScaleRows = 10000;
constexpr int kSettleMs = 200;    // after the last event, for the work it started
constexpr int kWarmUpSeconds = 3;

bool isBurstEvent(const QString& event)
{
    return event == u"message" || event == u"aiSuggestionReady" || event == u"aiAutoSent";
}

// Resident memory in bytes, after handing freed heap back to the system so that the figure shows
// what is still held rather than what the allocator keeps in reserve. Qt's pixmap cache is emptied
// first: it keeps the pictures that painted lists and cards draw, up to its limit (10 MiB), so it
// may fill by more than the check allows without any growth, or hide a leak of as much.
qint64 residentBytes()
{
    QPixmapCache::clear();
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

// What one burst starts from: the rows the inbox holds (at least the first page) and whether a
// thread is open while the operator types into it.
struct BurstSetup {
    int rows = InboxProvider::kPageSize;
    bool threadOpen = true;
    int seconds = kSeconds;
};

// What one burst cost.
struct BurstFigures {
    BurstSetup setup;
    int loaded = 0;          // rows in the inbox when the burst started
    int events = 0;
    int newBubbles = 0;
    int typed = 0;
    double cpu = 0;          // share of one core, every thread of the process
    double uiCpu = 0;        // the UI thread alone
    qint64 stallCpuMs = 0;
    qint64 stallWallMs = 0;
    qint64 residentBefore = 0;
    qint64 residentAfter = 0;
};

class LiveBurstSoak : public ::testing::Test {
protected:
    virtual QStringList backendOptions() const { return {QStringLiteral("--linked"), QStringLiteral("--quiet")}; }

    void SetUp() override
    {
        Motion::setReduced(true);
        backend = std::make_unique<DevBackend>(backendOptions());
        ASSERT_TRUE(backend->start()) << backend->error().toStdString();
        backend->useAsApiBase();
        AppConfig::setSocketOrigin(QUrl());
        ASSERT_TRUE(testutil::await(SharedService::setLoginDetails(backend->instanceId(), backend->token()), kWait));
        SocketService::setInstance(&session);
        QDir().mkpath(shotDir());
    }
    void TearDown() override
    {
        closeConsole();
        SocketService::setInstance(nullptr);
        testutil::await(SharedService::removeLoginDetails());
        AppConfig::setApiBaseUrl(QUrl());
        Motion::setReduced(false);
    }
    static QString shotDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots/soak/"); }

    void closeConsole()
    {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The backend's rows by phone.
    QHash<QString, QJsonObject> backendRows() const
    {
        QHash<QString, QJsonObject> rows;
        for (const QJsonValue& v : backend->read(QStringLiteral("conversations")).value(u"rows").toArray()) {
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

    // Opens the console on the stored login, loads the rows the setup asks for, opens the newest
    // WhatsApp conversation's thread if asked, runs the burst and checks what it left.
    void burst(const BurstSetup& setup, BurstFigures& out);

    std::unique_ptr<DevBackend> backend;
    SocketService session{fastSocketIoOptions()};
    std::unique_ptr<MyApp> root;
};

void LiveBurstSoak::burst(const BurstSetup& setup, BurstFigures& out)
{
    out.setup = setup;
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

    // More rows come as the operator gets them: the list scrolled to its end asks for the next page.
    if (setup.rows > inbox.count()) {
        QScrollBar* bar = split->list()->listView()->verticalScrollBar();
        while (inbox.count() < setup.rows) {
            ASSERT_LT(inbox.count(), inbox.total()) << "the backend holds fewer rows than the run needs";
            const int before = inbox.count();
            bar->setValue(bar->maximum());
            ASSERT_TRUE(waitFor([&] { return inbox.count() > before && !inbox.loadingMore(); }, kWait))
                << "the next page after " << before << " rows";
        }
        // Back at the top, where live messages come into view.
        bar->setValue(0);
    }
    out.loaded = inbox.count();

    // The thread of the newest WhatsApp conversation, which the burst writes to.
    std::optional<Conversation> open;
    for (const Conversation& c : inbox.conversations())
        if (!c.isInstagram() && !open) open = c;
    ASSERT_TRUE(open);
    const QString phone = open->customerPhone;
    ConversationPage* thread = nullptr;
    if (setup.threadOpen) {
        split->select(*open);
        ASSERT_TRUE(waitFor([&] {
            thread = split->thread();
            return thread && !thread->loading() && !thread->messages().isEmpty();
        }, kWait));
    }

    // A short burst first, not measured: the fonts, glyphs and pictures that the process draws for
    // the first time are paid once (several MiB in a fresh process), and would read as growth.
    {
        const int warmEvents = kRate * kWarmUpSeconds;
        int warmTaken = 0;
        ASSERT_TRUE(session.socket());
        const QMetaObject::Connection warm = QObject::connect(session.socket(), &SocketIoClient::eventReceived,
            [&](const QString& event, const QJsonValue&) { warmTaken += isBurstEvent(event); });
        const QJsonObject warming = backend->control(QStringLiteral("burst"),
            {{"rate", kRate}, {"seconds", kWarmUpSeconds}, {"conversations", kConversations}, {"seed", 3}});
        ASSERT_TRUE(warming.value(u"ok").toBool()) << QJsonDocument(warming).toJson().toStdString();
        const bool in = waitAsking([&] { return warmTaken >= warmEvents; }, (kWarmUpSeconds + 60) * 1000, kAskEveryMs);
        QObject::disconnect(warm);
        ASSERT_TRUE(in) << "the warm-up's events came in";
        ASSERT_TRUE(waitAsking([&] {
            return !backend->read(QStringLiteral("burst")).value(u"burst").toObject().value(u"running").toBool(true);
        }, kWait, kAskEveryMs));
        ASSERT_TRUE(waitAsking([&] { return mismatches(phone).isEmpty(); }, kWait, kAskEveryMs));
    }
    int bubblesBefore = 0;
    int storedBefore = 0;
    if (setup.threadOpen) {
        bubblesBefore = int(thread->messages().size());
        storedBefore = backendRows().value(phone).value(u"messageCount").toInt();
        ASSERT_GT(storedBefore, 0);
    }

    // Settle, then take the memory figure the burst's aftermath is held to.
    testutil::spin(500);
    out.residentBefore = residentBytes();

    // The operator types while the burst runs: one key every 40 ms.
    QPointer<QPlainTextEdit> input = thread ? thread->input() : nullptr;
    if (setup.threadOpen) {
        ASSERT_TRUE(input);
        input->setFocus();
    }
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

    // The burst's events as the console takes them in, counted where the session hands them on:
    // the last one closes the CPU figure, and nothing asks the backend while the burst runs.
    const int planned = kRate * setup.seconds;
    int taken = 0;
    qint64 cpuAtEnd = 0, uiCpuAtEnd = 0, nsAtEnd = 0;
    QElapsedTimer burstClock;
    ASSERT_TRUE(session.socket());
    const QMetaObject::Connection counting = QObject::connect(session.socket(), &SocketIoClient::eventReceived,
        [&](const QString& event, const QJsonValue&) {
            if (!isBurstEvent(event) || ++taken != planned) return;
            cpuAtEnd = processCpuNs();
            uiCpuAtEnd = threadCpuNs();
            nsAtEnd = burstClock.nsecsElapsed();
        });

    // Looked at every 10 ms: fine enough for the 100 ms bound, and it costs the figure little (every
    // 2 ms, it took a few per cent of the UI thread's time).
    StallWatch stalls(10);
    const qint64 cpuAtStart = processCpuNs();
    const qint64 uiCpuAtStart = threadCpuNs();
    burstClock.start();
    const QJsonObject started = backend->control(QStringLiteral("burst"),
        {{"rate", kRate}, {"seconds", setup.seconds}, {"conversations", kConversations}, {"seed", 7}});
    ASSERT_TRUE(started.value(u"ok").toBool()) << QJsonDocument(started).toJson().toStdString();
    stalls.start();
    if (setup.threadOpen) typing.start();
    const bool allTaken = waitAsking([&] { return taken >= planned; }, (setup.seconds + 60) * 1000, kAskEveryMs);
    typing.stop();
    QObject::disconnect(counting);
    const QJsonObject burst = backend->read(QStringLiteral("burst")).value(u"burst").toObject();
    out.events = burst.value(u"sent").toInt();
    EXPECT_EQ(out.events, planned);
    EXPECT_EQ(burst.value(u"failed").toInt(), 0);
    EXPECT_FALSE(burst.value(u"running").toBool(true)) << "the burst ends";
    ASSERT_TRUE(allTaken) << "the console took in " << taken << " of the burst's " << planned << " events";
    // The console's share of one core from the first event to the last one taken in: every thread
    // of the process (the socket's and the network's too), and the UI thread alone.
    out.cpu = double(cpuAtEnd - cpuAtStart) / double(nsAtEnd);
    out.uiCpu = double(uiCpuAtEnd - uiCpuAtStart) / double(nsAtEnd);

    // The work the last events started (a repaint, a reply on its way) is watched too; the test's own
    // comparing of every row with the backend's, which follows, is not the console's stall.
    waitAsking([] { return false; }, kSettleMs, kSettleMs / 4);
    stalls.stop();
    out.stallCpuMs = stalls.longestCpuMs();
    out.stallWallMs = stalls.longestWallMs();
    waitAsking([&] { return mismatches(phone).isEmpty(); }, kWait, kAskEveryMs);
    EXPECT_EQ(mismatches(phone), QStringList()) << "every row as the backend holds it, none doubled";
    QTest::qWait(0);
    {
        // Freed at once: a window-sized picture held until the memory figure would count against it.
        const QImage shot = root->window()->grab().toImage();
        EXPECT_TRUE(shot.save(shotDir() + QStringLiteral("after-burst.png")));
    }

    if (setup.threadOpen) {
        // The open thread took each new message once.
        const int storedAfter = backendRows().value(phone).value(u"messageCount").toInt();
        out.newBubbles = storedAfter - storedBefore;
        ASSERT_TRUE(split->thread() == thread) << "the thread stayed open";
        EXPECT_TRUE(waitFor([&] { return int(thread->messages().size()) - bubblesBefore >= storedAfter - storedBefore; }, kWait));
        EXPECT_EQ(int(thread->messages().size()) - bubblesBefore, storedAfter - storedBefore);
        // The burst numbers its texts afresh: only its own bubbles are compared, not the warm-up's
        // nor an earlier run's.
        QHash<QString, int> texts;
        const QList<ThreadMessage>& shown = thread->messages();
        for (qsizetype i = bubblesBefore; i < shown.size(); ++i)
            if (shown[i].text.startsWith(u"Burst ") && ++texts[shown[i].text] == 2)
                ADD_FAILURE() << "doubled bubble " << shown[i].text.toStdString();

        // Nothing typed was lost.
        ASSERT_TRUE(input);
        EXPECT_EQ(input->toPlainText(), typed);
        EXPECT_GT(typed.size(), setup.seconds * 10);
        out.typed = int(typed.size());
    }

    EXPECT_LE(out.stallCpuMs, kMaxStallMs) << "the UI thread was busy without a break";

    // Idle for a while, then memory is back near where it was.
    testutil::spin(kIdleMs);
    out.residentAfter = residentBytes();
    ASSERT_GT(out.residentBefore, 0);
    const qint64 grown = out.residentAfter - out.residentBefore;
    EXPECT_TRUE(grown <= out.residentBefore / 10 || grown <= 5 * 1024 * 1024)
        << "resident memory grew by " << grown / 1024 << " KiB";
    std::cout << "[ soak ] " << out.events << " events in " << setup.seconds << " s over " << kConversations
              << " conversations (" << burst.value(u"kinds").toObject().value(u"inbound").toInt() << " messages, "
              << burst.value(u"kinds").toObject().value(u"draft").toInt() << " drafts, "
              << burst.value(u"kinds").toObject().value(u"autosent").toInt() << " automatic sends), " << out.loaded
              << " rows loaded, " << (setup.threadOpen ? "a thread open" : "no thread open") << "; "
              << out.newBubbles << " new bubbles in the open thread; " << out.typed
              << " keys typed; longest UI stall " << out.stallCpuMs << " ms busy (" << out.stallWallMs
              << " ms of wall time); CPU " << qRound(out.cpu * 100) << " % of one core over the burst (UI thread "
              << qRound(out.uiCpu * 100) << " %); resident " << out.residentBefore / 1024 << " KiB before, "
              << out.residentAfter / 1024 << " KiB after " << kIdleMs / 1000 << " s idle" << std::endl;
}

TEST_F(LiveBurstSoak, ABurstOfLiveEventsLosesAndDoublesNothing)
{
    BurstFigures figures;
    burst(BurstSetup{}, figures);
}

// The backend holds 10,000 generated conversations besides the demo's; the burst writes to the
// newest, which stand on the first page, so every run does the same work apart from the rows loaded.
class LiveBurstAtScale : public LiveBurstSoak {
protected:
    QStringList backendOptions() const override
    {
        return LiveBurstSoak::backendOptions()
            + QStringList{QStringLiteral("--generate"), QStringLiteral("conversations=%1").arg(kScaleRows)};
    }
};

TEST_F(LiveBurstAtScale, TenThousandRowsBesideAFirstPage)
{
    if (!qEnvironmentVariableIsSet("CC_SOAK_SCALE")) GTEST_SKIP() << "set CC_SOAK_SCALE=1 to run the burst at scale";
    // CC_SOAK_SCALE=N takes the four setups in turn N times: one setup's share of a core differs from
    // run to run by more than the rows make, so the ratio is taken between medians.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("CC_SOAK_SCALE"));
    const BurstSetup setups[] = {
        {InboxProvider::kPageSize, true},
        {kScaleRows, true},
        {InboxProvider::kPageSize, false},
        {kScaleRows, false},
    };
    std::vector<BurstFigures> runs;
    for (int round = 0; round < rounds; ++round) {
        for (const BurstSetup& setup : setups) {
            BurstFigures figures;
            burst(setup, figures);
            closeConsole();
            if (HasFatalFailure()) return;
            runs.push_back(figures);
        }
    }
    std::cout << "[ soak ] rows loaded | thread | CPU % of one core (UI thread) | resident growth after idle\n";
    for (const BurstFigures& f : runs)
        std::printf("[ soak ] %11d | %-6s | %8.1f (%4.1f) | %+8.1f MiB\n", f.loaded, f.setup.threadOpen ? "open" : "none",
                    f.cpu * 100, f.uiCpu * 100, double(f.residentAfter - f.residentBefore) / (1024.0 * 1024.0));
    // The median share of one setup (its index in `setups`) over the rounds.
    const auto median = [&](int setup) {
        std::vector<double> shares;
        for (int round = 0; round < rounds; ++round) shares.push_back(runs[round * std::size(setups) + setup].cpu);
        std::sort(shares.begin(), shares.end());
        return shares[shares.size() / 2];
    };
    for (int thread = 0; thread < 2; ++thread)
        std::printf("[ soak ] %s: %d rows / %d rows = %.2f%s\n", thread == 0 ? "thread open" : "no thread",
                    runs[thread * 2 + 1].loaded, runs[thread * 2].loaded, median(thread * 2 + 1) / median(thread * 2),
                    rounds > 1 ? " (medians)" : "");
    std::fflush(stdout);
}

} // namespace
