// The console at the scale of a large business, each figure printed beside an anchor measured in the
// same run: a QListView with uniform item sizes over a QStringListModel of the same row count (a Qt
// window of the same size with one line of text for start-up). Medians of repeated runs; ratios are
// console / anchor.
//   build-release/bench/scale_bench [--quick] [--platform xcb] [live|search|page|scroll|memory|thread|start ...]
//   (--start-up is the same as start; under xcb without a DISPLAY the run starts an Xvfb of its own)
#include "api/shared_service.h"
#include "bench_rows.h"
#include "bench_session.h"
#include "model/conversation_thread.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/thread_message_view.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"
#include "theme/app_type.h"
#include "theme/command_center_theme.h"
#include "widgets/cc_common.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sched.h>
#include <memory>
#include <vector>

namespace {

bool quick = false;

using BenchRows::messageOf;
using BenchRows::nameOf;
using BenchRows::phoneOf;
using BenchRows::rowJson;

ReplyMap pageOf(int from, int count, int total)
{
    QJsonArray data;
    for (int i = from; i < from + count; ++i) data << rowJson(i);
    return ReplyMap{{"_ok", true}, {"_status", 200}, {"total", total}, {"data", data}};
}

// An inbox whose first page holds `rows` rows and whose next pages bring 25 more each.
std::unique_ptr<InboxProvider> loadedInbox(int rows, int total)
{
    auto first = std::make_shared<ReplyMap>(pageOf(0, rows, total));
    InboxProvider::Backend backend;
    backend.getConversations = [first, rows, total](const QString&, int page) {
        if (page == 1) {
            ReplyMap reply = *first;
            *first = ReplyMap();  // the decoded rows are what is measured, not the reply kept here
            return cc::readyFuture(reply);
        }
        return cc::readyFuture(pageOf(rows + (page - 2) * 25, 25, total));
    };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
    auto inbox = std::make_unique<InboxProvider>(backend);
    inbox->refresh();
    if (inbox->count() != rows) std::abort();
    return inbox;
}

// Views whose delayed layout the benchmark runs at once, as the event loop would before painting.
struct ConsoleView : InboxListView {
    using InboxListView::InboxListView;
    void settle()
    {
        executeDelayedItemsLayout();
        viewport()->repaint();
    }
};
struct AnchorView : QListView {
    AnchorView() { setUniformItemSizes(true); }
    void settle()
    {
        executeDelayedItemsLayout();
        viewport()->repaint();
    }
};

QStringList anchorStrings(int rows)
{
    QStringList list;
    list.reserve(rows);
    for (int i = 0; i < rows; ++i) list << nameOf(i) + QStringLiteral(" · ") + messageOf(i);
    return list;
}

template <class View>
void showAtMiddle(View& view)
{
    view.resize(412, 800);
    view.show();
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.settle();
}

// The console's list over an inbox of `rows` rows and the anchor's of the same count, both shown
// scrolled to their middle.
struct Lists {
    explicit Lists(int rows, int total = 0)
        : inbox(loadedInbox(rows, total ? total : rows)), model(inbox.get()), view(&model), strings(anchorStrings(rows))
    {
        showAtMiddle(view);
        anchor.setModel(&strings);
        showAtMiddle(anchor);
    }
    std::unique_ptr<InboxProvider> inbox;
    InboxListModel model;
    ConsoleView view;
    QStringListModel strings;
    AnchorView anchor;
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Medians {
    double console = 0, anchor = 0;
};

// The console's and the anchor's runs in alternating rounds of a few each, so that a change in the
// machine's load falls on both sides rather than on one; medians of each side's runs.
Medians medianMs(int runs, const std::function<void()>& console, const std::function<void()>& anchor)
{
    constexpr int kRound = 5;
    std::vector<double> a, b;
    const auto timed = [](const std::function<void()>& run, int times, std::vector<double>& into) {
        for (int i = 0; i < times; ++i) {
            QElapsedTimer t;
            t.start();
            run();
            into.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    };
    for (int done = 0; done < runs; done += kRound) {
        const int n = std::min(kRound, runs - done);
        timed(console, n, a);
        timed(anchor, n, b);
    }
    return {median(a), median(b)};
}

void report(const char* figure, double console, double anchor, const char* unit, const char* target)
{
    std::printf("%-46s console %10.3f %-4s anchor %10.3f %-4s ratio %6.2f  (target %s)\n", figure, console, unit,
                anchor, unit, anchor > 0 ? console / anchor : 0.0, target);
    std::fflush(stdout);
}

// Counts the paints of a view's viewport, so that a run can wait until the event loop has painted.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop until `viewport` has painted once more, as the console's own loop runs after an
// event: the view's delayed layout, the posted update and the paint, whatever the view schedules.
void untilPainted(QWidget* viewport, PaintCount& count)
{
    const int before = count.paints;
    QElapsedTimer t;
    t.start();
    while (count.paints == before && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);  // and what the paint itself left to do
}

// How a live change reaches the screen: laid out and painted at once, the list at its middle; or
// through the event loop, the list's own layout pass included, the list at its top (where the moved
// row comes into view and every shown row moves down) or at its middle.
enum class Shown { AtOnce, LoopAtTop, LoopAtMiddle };

// A live message that moves a row from below the screen to the top.
void liveMessage(int rows, const char* figure, const char* target, Shown shown = Shown::AtOnce)
{
    Lists l(rows);
    if (shown == Shown::LoopAtTop) {
        l.view.verticalScrollBar()->setValue(0);
        l.anchor.verticalScrollBar()->setValue(0);
    }
    l.view.settle();
    l.anchor.settle();
    PaintCount consolePaints, anchorPaints;
    l.view.viewport()->installEventFilter(&consolePaints);
    l.anchor.viewport()->installEventFilter(&anchorPaints);
    const auto show = [shown](auto& view, PaintCount& paints) {
        if (shown == Shown::AtOnce) view.settle();
        else untilPainted(view.viewport(), paints);
    };
    const int runs = quick ? 5 : 60;
    int k = 0, j = 0;
    const Medians m = medianMs(
        runs,
        [&] {
            l.inbox->applyInboundEvent(QJsonObject{{"fromPhone", phoneOf(rows - 2 - (k++ % (rows / 2)))}, {"body", "new"}});
            show(l.view, consolePaints);
        },
        [&] {
            const int from = rows - 2 - (j++ % (rows / 2));
            l.strings.moveRows(QModelIndex(), from, 1, QModelIndex(), 0);
            l.strings.setData(l.strings.index(0), QStringLiteral("new"));
            show(l.anchor, anchorPaints);
        });
    report(figure, m.console, m.anchor, "ms", target);
}

void searchKeystroke()
{
    const int rows = 10000;
    Lists l(rows);
    QStringList lowered = anchorStrings(rows);
    for (QString& s : lowered) s = s.toLower();
    // Typing "order 12" one key at a time, and back.
    const QString word = QStringLiteral("order 12");
    QStringList steps;
    for (int n = 1; n <= word.size(); ++n) steps << word.left(n);
    for (int n = word.size() - 1; n >= 1; --n) steps << word.left(n);
    const int runs = quick ? int(steps.size()) : 6 * int(steps.size());
    int k = 0, j = 0, found = 0;
    const Medians m = medianMs(
        runs,
        [&] {
            l.model.setQuery(steps[k++ % steps.size()]);
            l.view.settle();
        },
        [&] {
            const QString needle = steps[j++ % steps.size()];
            for (const QString& s : lowered) found += s.contains(needle);
            l.anchor.settle();
        });
    if (found < 0) std::abort();
    report("search keystroke at 10,000 rows", m.console, m.anchor, "ms", "<= 2 x a scan-and-paint");
}

void nextPage()
{
    const int rows = 10000;
    Lists l(rows, rows + 100000);
    const int runs = quick ? 5 : 40;
    const Medians m = medianMs(
        runs,
        [&] {
            l.inbox->loadMore();
            l.view.settle();
        },
        [&] { l.anchor.settle(); });
    report("next page of 25 with 10,000 loaded", m.console, m.anchor, "ms", "<= 2 x a screenful's paint");
}

void scroll()
{
    const int rows = 10000;
    Lists l(rows);
    const int runs = quick ? 5 : 100;
    // Ten steps down, ten back up, and again.
    const auto scrolling = [](auto& view) {
        return [&view, k = 0]() mutable {
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + ((k++ % 20) < 10 ? 120 : -120));
            view.settle();
        };
    };
    const Medians m = medianMs(runs, scrolling(l.view), scrolling(l.anchor));
    report("scroll by 120 px at 10,000 rows", m.console, m.anchor, "ms", "none");
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Heap held by each part of the console's list of `rows` rows, shown; and by the anchor's.
struct Held {
    size_t inbox = 0, model = 0, view = 0, anchor = 0;
};

Held heldAt(int rows)
{
    Held h;
    size_t before = heapInUse();
    {
        auto inbox = loadedInbox(rows, rows);
        const size_t held = heapInUse();
        auto model = std::make_unique<InboxListModel>(inbox.get());
        const size_t prepared = heapInUse();
        auto view = std::make_unique<ConsoleView>(model.get());
        showAtMiddle(*view);
        const size_t shown = heapInUse();
        h.inbox = held - before;
        h.model = prepared - held;
        h.view = shown - prepared;
    }
    before = heapInUse();
    {
        auto strings = std::make_unique<QStringListModel>(anchorStrings(rows));
        auto view = std::make_unique<AnchorView>();
        view->setModel(strings.get());
        showAtMiddle(*view);
        h.anchor = heapInUse() - before;
    }
    return h;
}

// A row's cost is the growth from 10,000 to 20,000 rows, for the console and the anchor alike, so
// that neither pays for what any list holds once (fonts, glyph caches, the style); a small pass of
// both first makes those caches exist before either is measured.
void memoryPerRow()
{
    const int rows = 10000;
    heldAt(200);
    const Held one = heldAt(rows);
    const Held two = heldAt(2 * rows);
    auto perRow = [&](size_t a, size_t b) { return (double(b) - double(a)) / rows; };
    const double inbox = perRow(one.inbox, two.inbox), model = perRow(one.model, two.model),
                 view = perRow(one.view, two.view);
    report("memory per loaded row (heap bytes)", inbox + model + view, perRow(one.anchor, two.anchor), "B",
           "<= 2.5 x a string list");
    std::printf("  of which the inbox state %.0f B, the list model %.0f B, the view %.0f B\n", inbox, model, view);
    std::printf("  (all held at 10,000 rows: console %.0f B, anchor %.0f B a row)\n",
                double(one.inbox + one.model + one.view) / rows, double(one.anchor) / rows);
}

QList<ThreadMessage> threadOf(int count)
{
    QList<ThreadMessage> messages;
    for (int i = 0; i < count; ++i) {
        ThreadMessage m;
        m.direction = i % 3 == 0 ? QStringLiteral("outbound") : QStringLiteral("inbound");
        m.text = i % 5 == 0 ? QStringLiteral("مرحبا، هل الطلب جاهز؟ نريد أن نعرف متى يصل الطلب رقم %1").arg(i)
                            : QStringLiteral("Message %1: is the order ready, and can it be delivered before six "
                                             "this evening to the usual address?")
                                  .arg(i);
        m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
        messages << m;
    }
    return messages;
}

// The thread anchor's screen: text layouts drawn one under the other, as plain as a thread can be.
struct LayoutsView : QWidget {
    using QWidget::QWidget;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<qreal> tops;
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (size_t i = 0; i < layouts.size(); ++i) layouts[i]->draw(&painter, {12, tops[i]});
    }
};

void threadOpen()
{
    const QList<ThreadMessage> messages = threadOf(5000);
    const int runs = quick ? 3 : 45;
    // The thread opens in a window that is already shown, as in the console.
    QWidget window;
    window.resize(640, 800);
    window.show();
    QCoreApplication::processEvents();
    const auto open = [&](ThreadMessageView& view) {
        view.resize(640, 800);
        view.setMessages(messages, Qt::LeftToRight, false);
        view.show();
        view.scrollToBottom();
        view.viewport()->repaint();
    };
    // A screenful's layout and paint: shaping the texts of the bubbles the opened view shows, in the
    // view's font, text options and line width (the widest bubble's text width), and drawing them in a
    // widget of the view's size made for the purpose, as the view is made for each open.
    int shown = 0;
    qreal lineWidth = 0;
    {
        ThreadMessageView view(&window);
        open(view);
        for (int i = int(messages.size()) - 1; i >= 0 && view.bubbleRect(i).bottom() > view.scrollOffset(); --i)
            ++shown;
        const int width = view.viewport()->width();
        lineWidth = std::max<qreal>(60, std::min(width * 0.8, width - 24.0)) - 24;
    }
    const QFont font = AppType::body().withSize(16).font();
    const Medians m = medianMs(
        runs,
        [&] {
            ThreadMessageView view(&window);
            open(view);
        },
        [&] {
            LayoutsView view(&window);
            view.resize(640, 800);
            qreal top = 0;
            for (int i = int(messages.size()) - shown; i < messages.size(); ++i) {
                auto layout = std::make_unique<QTextLayout>(messages[i].text, font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                option.setTextDirection(ccDirOf(messages[i].text));
                layout->setTextOption(option);
                layout->beginLayout();
                qreal y = 0;
                for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                    line.setLineWidth(lineWidth);
                    line.setPosition({0, y});
                    y += line.height();
                }
                layout->endLayout();
                view.tops.push_back(top);
                top += y + 8;
                view.layouts.push_back(std::move(layout));
            }
            view.show();
            view.repaint();
        });
    std::printf("(a screenful is %d bubbles)\n", shown);
    report("open a thread of 5,000 messages, first paint", m.console, m.anchor, "ms", "<= 3 x a screenful's layout and paint");
}

struct Start {
    double ms = 0;
    double peakMiB = 0;
};

Start startOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MORVIK_REPORT_FIRST_PAINT", "1");
    process.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    process.start(program, arguments);
    // The clock stops at the report, not at the exit: tearing the process down is no part of it.
    QByteArray out;
    while (!out.contains('\n') && t.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    out += process.readAllStandardOutput();
    // The most the process held up to its first paint: libraries mapped and touched, the window's
    // buffer, whatever it made and freed on the way.
    const int at = out.indexOf("hwm-kib=");
    if (at < 0) return {};
    return {ms, out.mid(at + 8).trimmed().split(' ').value(0).toDouble() / 1024};
}

struct Starts {
    Start console, anchor;
};

// `runs` starts of the console and of the anchor in turn; each figure's median of its side.
Starts startsOf(const QString& console, const QStringList& arguments, const QString& anchor, int runs)
{
    std::vector<Start> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(startOf(console, arguments));
        b.push_back(startOf(anchor, {}));
    }
    const auto median = [](std::vector<Start> v, double Start::*field) {
        std::sort(v.begin(), v.end(), [field](const Start& x, const Start& y) { return x.*field < y.*field; });
        return v[v.size() / 2].*field;
    };
    return {{median(a, &Start::ms), median(a, &Start::peakMiB)}, {median(b, &Start::ms), median(b, &Start::peakMiB)}};
}

template <class T>
T awaited(QFuture<T> future)
{
    QElapsedTimer t;
    t.start();
    while (!future.isFinished() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return future.isFinished() ? future.result() : T();
}

// The console's start to its first paint beside a window with one line of text, without a login
// stored (the first frame is the sign-in page's) and with one (the gate's), in the run's private
// session; and the peak resident memory up to that paint.
void startUp(const QString& dir)
{
    const QString console = dir + QStringLiteral("/../command-center");
    const QString anchor = dir + QStringLiteral("/bare_window");
    // Nothing answers there: the start does not wait for the backend, and nothing leaves the machine.
    const QStringList arguments{QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/")};
    const int runs = quick ? 2 : 15;

    awaited(SharedService::removeLoginDetails());
    const Starts signIn = startsOf(console, arguments, anchor, runs);
    if (signIn.console.ms == 0) {
        std::printf("start-up: the console did not report its first paint\n");
        return;
    }
    report("start to first paint, no login stored", signIn.console.ms, signIn.anchor.ms, "ms", "<= 1.5 x");
    report("peak resident memory to that first paint", signIn.console.peakMiB, signIn.anchor.peakMiB, "MiB",
           "<= 1.5 x");

    if (!awaited(SharedService::setLoginDetails(QStringLiteral("bench-instance"), QStringLiteral("bench-token")))) {
        std::printf("start with a login stored: the keyring did not take the record\n");
        return;
    }
    const Starts stored = startsOf(console, arguments, anchor, runs);
    awaited(SharedService::removeLoginDetails());
    report("start to first paint, a login stored", stored.console.ms, stored.anchor.ms, "ms", "<= 1.5 x");
    report("peak resident memory to that first paint", stored.console.peakMiB, stored.anchor.peakMiB, "MiB", "none");
}

}  // namespace

int main(int argc, char** argv)
{
    // Figures named on the command line run alone: live, search, page, scroll, memory, thread, start.
    QSet<QByteArray> only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--quick") quick = true;
        else if (arg == "--platform" && i + 1 < argc) qputenv("QT_QPA_PLATFORM", argv[++i]);
        else only.insert(arg == "--start-up" ? QByteArray("start") : arg);
    }
    const auto wanted = [&only](const char* figure) { return only.isEmpty() || only.contains(figure); };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every figure on one processor, the first this run may use, and so are the processes it starts:
    // the processors of a shared machine do not all run at one speed, and a console and its anchor
    // measured on different ones would compare the processors.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            break;
        }
    }
    // Made after the processor is chosen, so that the X server and the session's daemons keep to it too.
    BenchSession session;
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY") && !session.startX()) return 1;
    if (wanted("start") && !session.startDesktop()) return 1;
    QApplication app(argc, argv);
    CommandCenterTheme::apply(app);
    std::printf("platform %s%s%s\n", qPrintable(QGuiApplication::platformName()),
                QGuiApplication::platformName() == "xcb" ? qPrintable(" on display " + qEnvironmentVariable("DISPLAY")) : "",
                quick ? " (quick smoke run)" : "");
    if (wanted("live")) {
        liveMessage(10000, "live message at 10,000 rows", "<= 1.5 x");
        liveMessage(100000, "live message at 100,000 rows", "<= 1.5 x, within 2 x of 10,000");
        liveMessage(10000, "live message at 10,000, top, event loop", "<= 1.2 x", Shown::LoopAtTop);
        liveMessage(10000, "live message at 10,000, middle, event loop", "<= 1.2 x", Shown::LoopAtMiddle);
    }
    if (wanted("search")) searchKeystroke();
    if (wanted("page")) nextPage();
    if (wanted("scroll")) scroll();
    if (wanted("memory")) memoryPerRow();
    if (wanted("thread")) threadOpen();
    if (wanted("start")) startUp(QCoreApplication::applicationDirPath());
    return 0;
}
