// The console at the scale of a large business, each figure printed beside an anchor measured in the
// same run: a QListView with uniform item sizes over a QStringListModel of the same row count (a Qt
// window of the same size with one line of text for the first paint; for the start with a login
// stored, a program of the console's own requests and a plain list of their rows; for a thread's
// open, a plain list whose click sends the same request and shows the messages' texts). Medians of
// repeated runs; ratios are console / anchor. bench/run-table.sh runs it all on both platforms.
//   build-release/bench/scale_bench [--quick] [--platform xcb] [live|search|page|scroll|memory|reply|pages|
//                                    composer|contacts|tabs|thread|bubble|start|inbox-start ...]
//   (--start-up is the same as start, and takes inbox-start with it; under xcb without a DISPLAY the
//   run starts an Xvfb of its own)
#include "api/api_transport.h"
#include "api/shared_service.h"
#include "bench_rows.h"
#include "bench_session.h"
#include "x_input.h"
#include "support/dev_backend.h"
#include "model/conversation_thread.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/my_app.h"
#include "api/socket_service.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_page.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/send_composer_page.h"
#include "pages/v2/thread_message_view.h"
#include "platform/app_config.h"
#include "platform/future_utils.h"
#include "platform/http_client.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/socketio_client.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/app_type.h"
#include "theme/command_center_theme.h"
#include "widgets/cc_background.h"
#include "widgets/cc_common.h"
#include "widgets/cc_data_viz.h"
#include "widgets/flat_top_bar.h"
#include "widgets/painted_rows.h"

#include <QApplication>
#include <QCursor>
#include <QWindow>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <sched.h>
#include <memory>
#include <optional>
#include <unistd.h>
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

// The reply of a conversations page as the backend sends it: the JSON text.
QByteArray conversationsBody(int from, int count, int total)
{
    QJsonArray data;
    for (int i = from; i < from + count; ++i) data << rowJson(i);
    const QJsonObject reply{{"data", data}, {"total", total}, {"ai", QJsonObject{{"enabled", true}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

HttpResponse jsonResponse(const QByteArray& body)
{
    HttpResponse response;
    response.received = true;
    response.status = 200;
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.body = body;
    return response;
}

// A page's reply as the API layer gives it to the inbox: decoded with its rows read as they come.
QFuture<ListedReply> listedReply(const QByteArray& body, const ListReader& rows)
{
    ListedReply reply;
    reply.map = ApiTransport::decodeListed(jsonResponse(body), u"data", rows, &reply.shape);
    return cc::readyFuture(reply);
}

// A next page of 25 from row `from` on, made once: a run only decodes it.
const QByteArray& nextPageBody(int from, int total)
{
    static QHash<int, QByteArray> made;
    auto it = made.find(from);
    if (it == made.end()) it = made.insert(from, conversationsBody(from, 25, total));
    return *it;
}

// What a plain list keeps of a reply: the text a row shows ("name · message"), read with QJsonDocument.
QStringList anchorTexts(const QByteArray& body)
{
    return BenchRows::rowTexts(QJsonDocument::fromJson(body).object().value(u"data").toArray());
}

void appendTexts(QStringListModel& model, const QStringList& texts)
{
    const int at = model.rowCount();
    model.insertRows(at, int(texts.size()));
    for (int i = 0; i < texts.size(); ++i) model.setData(model.index(at + i), texts[i]);
}

// An inbox whose first page holds `rows` rows and whose next pages bring 25 more each.
std::unique_ptr<InboxProvider> loadedInbox(int rows, int total)
{
    auto first = std::make_shared<ReplyMap>(pageOf(0, rows, total));
    InboxProvider::Backend backend;
    backend.getConversationRows = [first, rows, total](const QString&, int page, const ListReader& reader) {
        if (page == 1) {
            ListedReply reply;
            // The decoded rows are what is measured, not the reply kept here.
            reply.map = std::exchange(*first, ReplyMap());
            reply.shape = ApiTransport::takeList(reply.map, u"data", reader);
            return cc::readyFuture(reply);
        }
        // A next page arrives as the reply's text and is decoded as the API layer decodes it.
        return listedReply(nextPageBody(rows + (page - 2) * 25, total), reader);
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
    // Laid out, at its end, and painted: where a next page's rows arrive.
    void settleAtEnd()
    {
        executeDelayedItemsLayout();
        scrollToBottom();
        viewport()->repaint();
    }
    void settle()
    {
        executeDelayedItemsLayout();
        viewport()->repaint();
    }
};
struct AnchorView : QListView {
    AnchorView() { setUniformItemSizes(true); }
    // Laid out, at its end, and painted: where a next page's rows arrive.
    void settleAtEnd()
    {
        executeDelayedItemsLayout();
        scrollToBottom();
        viewport()->repaint();
    }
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

// What a figure's runs are timed by: the wall clock, or the processor time of this process, its
// painting threads included (what the run itself cost, whatever else the machine was doing).
enum class Clock { Wall, Cpu };

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Each side's runs in rounds of a few, the sides in turn, so that a change in the machine's load falls
// on all of them rather than on one; the median of each side's runs. `beforeRound`, when given,
// readies a side (its index) before each of its rounds; it is not timed.
std::vector<double> mediansInTurn(int runs, const std::vector<std::function<void()>>& sides, Clock clock = Clock::Wall,
                                  const std::function<void(size_t side)>& beforeRound = {})
{
    constexpr int kRound = 5;
    std::vector<std::vector<double>> times(sides.size());
    for (int done = 0; done < runs; done += kRound) {
        for (size_t side = 0; side < sides.size(); ++side) {
            if (beforeRound) beforeRound(side);
            for (int i = 0; i < std::min(kRound, runs - done); ++i) {
                QElapsedTimer t;
                t.start();
                const double cpu = clock == Clock::Cpu ? processCpuMs() : 0;
                sides[side]();
                times[side].push_back(clock == Clock::Cpu ? processCpuMs() - cpu : double(t.nsecsElapsed()) / 1e6);
            }
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& t : times) medians.push_back(median(std::move(t)));
    return medians;
}

// The console's and the anchor's runs in turn (true: the console's round is readied).
Medians medianMs(int runs, const std::function<void()>& console, const std::function<void()>& anchor,
                 Clock clock = Clock::Wall, const std::function<void(bool console)>& beforeRound = {})
{
    const std::vector<double> m = mediansInTurn(runs, {console, anchor}, clock, [&beforeRound](size_t side) {
        if (beforeRound) beforeRound(side == 0);
    });
    return {m[0], m[1]};
}

// Whether a ratio holds a target written "<= N x ..." (and ", under M ms" when the target names a
// time too); none for a target without a bound.
std::optional<bool> holds(const char* target, double ratio, double console)
{
    const QByteArray text(target);
    if (!text.startsWith("<= ")) return std::nullopt;
    bool held = ratio <= text.mid(3).split(' ').value(0).toDouble();
    const int under = text.indexOf("under ");
    if (under >= 0) held = held && console < text.mid(under + 6).split(' ').value(0).toDouble();
    return held;
}

const char* verdict(std::optional<bool> held) { return !held ? "" : *held ? "  holds" : "  does not hold"; }

void report(const char* figure, double console, double anchor, const char* unit, const char* target)
{
    const double ratio = anchor > 0 ? console / anchor : 0.0;
    std::printf("%-46s console %10.3f %-4s anchor %10.3f %-4s ratio %6.2f  (target %s)%s\n", figure, console, unit,
                anchor, unit, ratio, target, verdict(holds(target, ratio, console)));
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

// A figure whose goal is how it grows: the console's time at the larger count over its time at the
// smaller, beside the same for the anchor, and whether the console's holds its target. With
// `orAnchors`, a growth within the anchor's own holds too: for a figure of well under a millisecond
// that follows a scan of every row, the rows' count shows even in a list whose cost is fixed (the
// scan has pushed what the paint reads out of the processor's caches).
void reportGrowth(const char* figure, const Medians& smaller, const Medians& larger, double target, bool orAnchors = false)
{
    const double console = smaller.console > 0 ? larger.console / smaller.console : 0;
    const double anchor = smaller.anchor > 0 ? larger.anchor / smaller.anchor : 0;
    std::printf("%-46s console %10.2f x    anchor %10.2f x    growth %6.2f  (target <= %.1f x%s)%s\n", figure, console,
                anchor, console, target, orAnchors ? " or the anchor's" : "",
                verdict(console <= target || (orAnchors && console <= anchor)));
    std::fflush(stdout);
}

// Live messages that move a row from below the screen to the top, in lists of each count; the
// counts' runs in turn, so that a growth compares runs of the same moments.
std::vector<Medians> liveMessages(const std::vector<int>& counts, const std::vector<const char*>& figures,
                                  const std::vector<const char*>& targets, Shown shown = Shown::AtOnce)
{
    struct Side {
        explicit Side(int rows) : rows(rows), l(rows) {}
        int rows;
        Lists l;
        PaintCount consolePaints, anchorPaints;
        int k = 0, j = 0;
    };
    std::vector<std::unique_ptr<Side>> sides;
    std::vector<std::function<void()>> runs;
    const auto show = [shown](auto& view, PaintCount& paints) {
        if (shown == Shown::AtOnce) view.settle();
        else untilPainted(view.viewport(), paints);
    };
    for (int rows : counts) {
        auto side = std::make_unique<Side>(rows);
        Lists& l = side->l;
        if (shown == Shown::LoopAtTop) {
            l.view.verticalScrollBar()->setValue(0);
            l.anchor.verticalScrollBar()->setValue(0);
        }
        l.view.settle();
        l.anchor.settle();
        l.view.viewport()->installEventFilter(&side->consolePaints);
        l.anchor.viewport()->installEventFilter(&side->anchorPaints);
        Side* s = side.get();
        runs.push_back([s, show] {
            s->l.inbox->applyInboundEvent(
                QJsonObject{{"fromPhone", phoneOf(s->rows - 2 - (s->k++ % (s->rows / 2)))}, {"body", "new"}});
            show(s->l.view, s->consolePaints);
        });
        runs.push_back([s, show] {
            const int from = s->rows - 2 - (s->j++ % (s->rows / 2));
            s->l.strings.moveRows(QModelIndex(), from, 1, QModelIndex(), 0);
            s->l.strings.setData(s->l.strings.index(0), QStringLiteral("new"));
            show(s->l.anchor, s->anchorPaints);
        });
        sides.push_back(std::move(side));
    }
    const std::vector<double> m = mediansInTurn(quick ? 5 : 60, runs);
    std::vector<Medians> out;
    for (size_t i = 0; i < counts.size(); ++i) {
        out.push_back({m[2 * i], m[2 * i + 1]});
        report(figures[i], out.back().console, out.back().anchor, "ms", targets[i]);
    }
    return out;
}

// A keystroke's whole time (the search over the rows and the repaint), and its repaint alone: the
// search scans the rows (every one on the anchor's side; on the console's, those shown when a key
// lengthens the text and every one on a backspace), so only the repaint can stay flat as they grow.
struct Keystroke {
    Medians whole, repaint;
};

double msOf(const std::function<void()>& run)
{
    QElapsedTimer t;
    t.start();
    run();
    return double(t.nsecsElapsed()) / 1e6;
}

// Keystrokes in lists of each count, the counts' runs in turn (as for live messages).
std::vector<Keystroke> searchKeystrokes(const std::vector<int>& counts, const std::vector<const char*>& figures)
{
    // Typing "order 12" one key at a time, and back.
    const QString word = QStringLiteral("order 12");
    QStringList steps;
    for (int n = 1; n <= word.size(); ++n) steps << word.left(n);
    for (int n = word.size() - 1; n >= 1; --n) steps << word.left(n);
    struct Side {
        explicit Side(int rows) : rows(rows), l(rows), shown(l.strings.stringList()) {}
        int rows;
        Lists l;
        QStringList searched, shown;
        std::vector<double> consoleRepaints, anchorRepaints;
        int k = 0, j = 0;
    };
    std::vector<std::unique_ptr<Side>> sides;
    std::vector<std::function<void()>> runs;
    for (int rows : counts) {
        auto side = std::make_unique<Side>(rows);
        // The anchor searches the texts the console's search does (the name, the phone as stored, the
        // handle and the last message, lower-cased once) and shows the rows that match.
        for (int i = 0; i < rows; ++i) {
            const Conversation c = Conversation::fromJson(rowJson(i)).value();
            side->searched << c.displayName().toLower() + QChar(0) + c.customerPhone + QChar(0) +
                                  c.participantHandle.value_or(QString()).toLower() + QChar(0) + c.lastMessage.toLower();
        }
        Side* s = side.get();
        runs.push_back([s, &steps] {
            s->l.model.setQuery(steps[s->k++ % steps.size()]);
            s->consoleRepaints.push_back(msOf([s] { s->l.view.settle(); }));
        });
        runs.push_back([s, &steps] {
            const QString needle = InboxListModel::needleOf(steps[s->j++ % steps.size()]);
            QStringList matching;
            for (int i = 0; i < s->rows; ++i)
                if (s->searched[i].contains(needle)) matching << s->shown[i];
            s->l.strings.setStringList(matching);
            s->anchorRepaints.push_back(msOf([s] { s->l.anchor.settle(); }));
        });
        sides.push_back(std::move(side));
    }
    const std::vector<double> m = mediansInTurn(quick ? int(steps.size()) : 6 * int(steps.size()), runs);
    std::vector<Keystroke> out;
    for (size_t i = 0; i < counts.size(); ++i) {
        const Medians whole{m[2 * i], m[2 * i + 1]};
        report(figures[i], whole.console, whole.anchor, "ms", "<= 2 x a scan-and-paint");
        const Medians repaint{median(sides[i]->consoleRepaints), median(sides[i]->anchorRepaints)};
        std::printf("  (of which the repaint: console %.3f ms, anchor %.3f ms)\n", repaint.console, repaint.anchor);
        out.push_back({whole, repaint});
    }
    return out;
}

Medians nextPage(int rows, const char* figure)
{
    const int total = rows + 100000;
    Lists l(rows, total);
    const int runs = quick ? 5 : 40;
    // Both decode the same reply of 25 rows (made before the runs) and add its rows.
    for (int i = 0; i < runs; ++i) nextPageBody(rows + 25 * i, total);
    // A next page is asked for at the list's end: both show their end, and each run paints the rows
    // that arrived there.
    l.view.settleAtEnd();
    l.anchor.settleAtEnd();
    int j = 0;
    const Medians m = medianMs(
        runs,
        [&] {
            l.inbox->loadMore();
            l.view.settleAtEnd();
        },
        [&] {
            appendTexts(l.strings, anchorTexts(nextPageBody(rows + 25 * j++, total)));
            l.anchor.settleAtEnd();
        });
    report(figure, m.console, m.anchor, "ms", "<= 2 x a decode-add-paint");
    return m;
}

// A screenful's scroll, both lists moved by pixels (the anchor's view per pixel too, not per item),
// always further down from the top, so that every step paints rows that were never drawn before.
void scroll()
{
    const int rows = 10000;
    Lists l(rows);
    l.anchor.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    const int runs = quick ? 5 : 100;
    const auto fromTop = [](auto& view) {
        view.verticalScrollBar()->setValue(0);
        view.settle();
    };
    fromTop(l.view);
    fromTop(l.anchor);
    const auto scrolling = [](auto& view) {
        return [&view] {
            QScrollBar* bar = view.verticalScrollBar();
            bar->setValue(bar->value() + view.viewport()->height());
            view.settle();
        };
    };
    // Both lists must hold more screenfuls than the runs take, or a step would stop at the end.
    const int steps = std::min(l.view.verticalScrollBar()->maximum(), l.anchor.verticalScrollBar()->maximum()) /
                      l.view.viewport()->height();
    if (steps < runs) std::abort();
    const Medians m = medianMs(runs, scrolling(l.view), scrolling(l.anchor));
    std::printf("(a screenful is %d px; the console shows %d rows in it, the anchor %d)\n", l.view.viewport()->height(),
                l.view.viewport()->height() / std::max(1, l.model.heightAt(0)),
                l.anchor.viewport()->height() / std::max(1, l.anchor.sizeHintForRow(0)));
    report("scroll a screenful of new rows at 10,000", m.console, m.anchor, "ms", "none");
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
    // Lays a text out whole at the bubble's line width, as the anchors do; gives its height.
    qreal add(const QString& text, const QFont& font, qreal lineWidth, Qt::LayoutDirection direction)
    {
        auto layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(direction);
        layout->setTextOption(option);
        layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition({0, y});
            y += line.height();
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
        return y;
    }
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
                view.tops.push_back(top);
                top += view.add(messages[i].text, font, lineWidth, ccDirOf(messages[i].text)) + 8;
            }
            view.show();
            view.repaint();
        });
    std::printf("(a screenful is %d bubbles; the backend sends 50 messages a page, so a thread of 5,000 is a stress case)\n", shown);
    report("open a thread of 5,000 messages (stress case)", m.console, m.anchor, "ms", "<= 3 x a screenful's layout and paint");
}

// One bubble of the longest text a bound lets in, opened and painted in a thread view of the window's
// size: as long as a live event can carry (the socket's bound, less the event's keys) and as a
// thread's reply can (the reply bound), in words, as one unbroken run and as joined emoji (the
// costliest to lay out a character). Beside it a QTextLayout of
// 65,536 characters of the same words laid out in the bubble's line width and painted, in a widget
// of the same size: what a bubble of a text just under the cut would cost laid out whole.
void bubble()
{
    const int runs = quick ? 3 : 15;
    QWidget window;
    window.resize(640, 800);
    window.show();
    QCoreApplication::processEvents();
    const QString sentence = QStringLiteral("Is the order ready, and can it come before six this evening? ");
    const auto repeated = [](const QString& unit, qsizetype length) {
        QString s;
        s.reserve(length + unit.size());
        while (s.size() < length) s += unit;
        s.truncate(length);
        return s;
    };
    const qsizetype live = SocketIoOptions::kDefaultMaxMessageBytes - 1024;
    const qsizetype page = HttpClient::kDefaultMaxReplyBytes - 1024;
    const QFont font = AppType::body().withSize(16).font();
    const qreal lineWidth = std::max<qreal>(60, std::min(640 * 0.8, 640 - 24.0)) - 24;
    const QString anchorText = repeated(sentence, 65536);
    const auto anchor = [&] {
        LayoutsView view(&window);
        view.resize(640, 800);
        view.tops.push_back(0);
        view.add(anchorText, font, lineWidth, Qt::LeftToRight);
        view.show();
        view.repaint();
    };
    const struct {
        const char* figure;
        QString text;
    } cases[] = {
        {"bubble of the longest live text, words", repeated(sentence, live)},
        {"bubble of the longest live text, one run", repeated(QStringLiteral("x"), live)},
        {"bubble of the longest live text, joined emoji", repeated(QStringLiteral("👩\u200d💻"), live)},
        {"bubble of the longest reply's text, words", repeated(sentence, page)},
    };
    for (const auto& c : cases) {
        ThreadMessage m;
        m.direction = QStringLiteral("inbound");
        m.text = c.text;
        m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
        const QList<ThreadMessage> messages{m};
        const Medians times = medianMs(
            runs,
            [&] {
                ThreadMessageView view(&window);
                view.resize(640, 800);
                view.setMessages(messages, Qt::LeftToRight, false);
                view.show();
                view.scrollToBottom();
                view.viewport()->repaint();
            },
            anchor, Clock::Cpu);
        std::printf("(%lld characters)\n", static_cast<long long>(c.text.size()));
        report(c.figure, times.console, times.anchor, "ms", "<= 1 x, under 100 ms");
    }
}

struct Start {
    double ms = 0;
    double peakMiB = 0;
    double cpuMs = 0;       // the process's processor time up to the paint
    double settledMiB = 0;  // resident a few seconds after it (the rows' report only)
};

double reportField(const QByteArray& out, const QByteArray& line, const QByteArray& key)
{
    const int start = out.indexOf(line);
    if (start < 0) return 0;
    const QByteArray text = out.mid(start, out.indexOf('\n', start) - start);
    const int at = text.indexOf(key);
    return at < 0 ? 0 : text.mid(at + key.size()).split(' ').value(0).toDouble();
}

// One start of `program` to the paint its report names: "1" its first paint, "rows" the first paint
// of a list's rows (then its settled memory).
Start startOf(const QString& program, const QStringList& arguments, const QByteArray& report = "1")
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MORVIK_REPORT_FIRST_PAINT", QString::fromLatin1(report));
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
    if (!out.contains("first-paint ")) return {};
    return {ms, reportField(out, "first-paint ", "hwm-kib=") / 1024, reportField(out, "first-paint ", "cpu-ms="),
            reportField(out, "settled ", "rss-kib=") / 1024};
}

struct Starts {
    Start console, anchor;
};

// `runs` starts of the console and of the anchor in turn; each figure's median of its side.
Starts startsOf(const QString& console, const QStringList& arguments, const QString& anchor, int runs,
                const QStringList& anchorArguments = {}, const QByteArray& report = "1")
{
    std::vector<Start> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(startOf(console, arguments, report));
        b.push_back(startOf(anchor, anchorArguments, report));
    }
    const auto median = [](std::vector<Start> v, double Start::*field) {
        std::sort(v.begin(), v.end(), [field](const Start& x, const Start& y) { return x.*field < y.*field; });
        return v[v.size() / 2].*field;
    };
    const auto medians = [&](const std::vector<Start>& v) {
        return Start{median(v, &Start::ms), median(v, &Start::peakMiB), median(v, &Start::cpuMs),
                     median(v, &Start::settledMiB)};
    };
    return {medians(a), medians(b)};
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
// stored (the first frame is the sign-in page's), in the run's private session; and the peak resident
// memory up to that paint.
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
}

// The everyday start: a login stored for a linked instance of the local backend, from the start to
// the first paint of the inbox's rows; beside a program that sends the GETs the console sent on its
// own start to the same backend and shows the rows' texts in a plain list view. The console's
// addresses are taken from the backend's record of a first start, made before the runs.
void storedLoginStart(const QString& dir)
{
    const QString console = dir + QStringLiteral("/../command-center");
    const QString anchor = dir + QStringLiteral("/inbox_anchor");
    DevBackend backend({QStringLiteral("--linked")});
    if (!backend.start()) {
        std::printf("start with a login stored: %s\n", qPrintable(backend.error()));
        return;
    }
    if (!awaited(SharedService::setLoginDetails(backend.instanceId(), backend.token()))) {
        std::printf("start with a login stored: the keyring did not take the record\n");
        return;
    }
    const QStringList arguments{QStringLiteral("--api-base"), backend.apiBase().toString()};
    if (startOf(console, arguments, "rows").ms == 0) {
        std::printf("start with a login stored: the console did not paint the inbox's rows\n");
        awaited(SharedService::removeLoginDetails());
        return;
    }
    QStringList addresses;
    for (const QJsonValue& v : backend.requests()) {
        const QJsonObject request = v.toObject();
        if (request.value(u"method").toString() != u"GET") continue;
        QString query;
        for (const QJsonValue& pair : request.value(u"query").toArray()) {
            const QString key = pair.toArray().at(0).toString();
            // The record keeps the login's values out of its log.
            const QString value = key == u"token" || key == u"tokenId" ? backend.token() : pair.toArray().at(1).toString();
            query += (query.isEmpty() ? QString() : QStringLiteral("&")) + QString::fromLatin1(QUrl::toPercentEncoding(key)) +
                     QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        addresses << backend.apiBase().resolved(QUrl(request.value(u"path").toString())).toString() +
                         (query.isEmpty() ? QString() : QLatin1Char('?') + query);
    }
    std::printf("(the console's start sent %d GETs)\n", int(addresses.size()));
    // The live session's socket, which the console opens on the same start.
    QUrl socket = backend.apiBase();
    socket.setScheme(QStringLiteral("ws"));
    socket.setPath(QStringLiteral("/socket.io/"));
    socket.setQuery(QStringLiteral("EIO=4&transport=websocket"));
    addresses.prepend(socket.toString());
    addresses.prepend(QStringLiteral("--socket"));
    const Starts s = startsOf(console, arguments, anchor, quick ? 2 : 15, addresses, "rows");
    awaited(SharedService::removeLoginDetails());
    report("start to the inbox's rows, a login stored", s.console.ms, s.anchor.ms, "ms", "<= 1.5 x");
    report("processor time to those rows", s.console.cpuMs, s.anchor.cpuMs, "ms", "none");
    report("resident memory once settled", s.console.settledMiB, s.anchor.settledMiB, "MiB", "<= 1.5 x");
    report("peak resident memory to the rows", s.console.peakMiB, s.anchor.peakMiB, "MiB", "none");
}

// ---- resident memory: each side in a process of its own (this program, started with --child), so
// that neither finds the heap as the other left it. A child first opens a small list of its kind and
// closes it again (fonts, glyph caches, the style and the network module exist from then on), gives
// the heap's free pages back to the system, then measures what opening the real one adds: resident
// memory (what users feel) and heap in use.

size_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Heap in use, the blocks the allocator maps by themselves included.
size_t heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Footprint {
    double residentKiB = 0, heapKiB = 0;
};

// Lets the event loop run until `done` holds (a bounded wait).
bool runUntil(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Everything that was posted (deferred deletes, layouts, paints) runs before a figure is read.
void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

using Opened = std::shared_ptr<void>;

// In a child: what `open` adds, after `warm` was opened and closed once.
Footprint footprintOf(const std::function<Opened()>& warm, const std::function<Opened()>& open)
{
    warm().reset();
    drain();
    malloc_trim(0);
    const size_t resident = residentBytes(), heap = heapBytes();
    Opened shown = open();
    drain();
    return {double(residentBytes() - resident) / 1024, (double(heapBytes()) - double(heap)) / 1024};
}

// The console's inbox, list model and view over pages that arrive as these reply bodies (page 1
// first), decoded as the API layer decodes every reply; shown at its middle once every page came.
struct ConsoleInbox {
    struct Asked {
        QStringList phones;
        cc::Deferred<ReplyMap> reply;
    };
    std::vector<Asked> avatarsAsked;
    std::unique_ptr<InboxProvider> inbox;
    std::unique_ptr<InboxListModel> model;
    std::unique_ptr<ConsoleView> view;
    // The avatar requests on their way get the local backend's answer for customers without a picture.
    void answerAvatars()
    {
        for (const Asked& asked : std::exchange(avatarsAsked, {})) {
            QJsonObject none;
            for (const QString& phone : asked.phones) none.insert(phone, QJsonValue::Null);
            asked.reply.resolve(ReplyMap{{"_ok", true}, {"avatars", none}});
        }
    }
    ~ConsoleInbox()
    {
        view.reset();
        model.reset();
        inbox.reset();
        for (const auto& asked : avatarsAsked) asked.reply.resolve(ReplyMap());
    }
};

std::shared_ptr<ConsoleInbox> consoleOver(const QList<QByteArray>& bodies)
{
    InboxProvider::Backend backend;
    backend.getConversationRows = [bodies](const QString&, int page, const ListReader& reader) {
        return listedReply(bodies.value(page - 1), reader);
    };
    auto c = std::make_shared<ConsoleInbox>();
    // The avatars are on their way when the rows are shown, as over the network.
    backend.getAvatars = [c = c.get()](const QStringList& phones) {
        return c->avatarsAsked.emplace_back(ConsoleInbox::Asked{phones, {}}).reply.future();
    };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
    c->inbox = std::make_unique<InboxProvider>(backend);
    c->model = std::make_unique<InboxListModel>(c->inbox.get());
    c->view = std::make_unique<ConsoleView>(c->model.get());
    c->view->resize(412, 800);
    c->view->show();
    c->inbox->refresh();
    c->view->settle();
    for (int page = 2; page <= bodies.size(); ++page) {
        // Pages come as the operator scrolls, and the avatars of those shown have come back by the
        // time the next is asked for, as they do over the network; the last page's are on their way.
        c->answerAvatars();
        c->inbox->loadMore();
        c->view->settle();
    }
    showAtMiddle(*c->view);
    return c;
}

// The anchor's list: the texts a row shows ("name · message"), read from the same reply bodies with
// QJsonDocument and appended to a string list model page by page, under a uniform view.
struct AnchorList {
    QStringListModel strings;
    AnchorView view;
};

std::shared_ptr<AnchorList> anchorOver(const QList<QByteArray>& bodies)
{
    auto a = std::make_shared<AnchorList>();
    a->view.setModel(&a->strings);
    a->view.resize(412, 800);
    a->view.show();
    for (const QByteArray& body : bodies) {
        const QStringList texts = anchorTexts(body);
        // One reply's decode goes back to the system as far as the allocator can: the anchor holds
        // its texts and nothing else.
        if (bodies.size() == 1) malloc_trim(0);
        appendTexts(a->strings, texts);
        a->view.settle();
    }
    showAtMiddle(a->view);
    return a;
}

QList<QByteArray> oneReply(int rows) { return {conversationsBody(0, rows, rows)}; }

QList<QByteArray> pagesOf(int rows)
{
    QList<QByteArray> bodies;
    for (int from = 0; from < rows; from += InboxProvider::kPageSize)
        bodies << conversationsBody(from, std::min(InboxProvider::kPageSize, rows - from), rows);
    return bodies;
}

// ---- a backend in this process, for the pages that load through the HTTP client themselves

// Answers every request with 200 and the JSON body that `answer` gives for its path and query (a
// request's own body is read past); a connection may carry several requests.
class LocalBackend : public QTcpServer {
public:
    std::function<QByteArray(const QByteArray& target)> answer;

    LocalBackend()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) serve(socket);
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort())); }

private:
    void serve(QTcpSocket* socket)
    {
        auto pending = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
            *pending += socket->readAll();
            for (qsizetype end; (end = pending->indexOf("\r\n\r\n")) >= 0;) {
                const QByteArray head = pending->left(end);
                qsizetype length = 0;
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                if (pending->size() < end + 4 + length) break;
                pending->remove(0, end + 4 + length);
                const QByteArray body = answer(head.left(head.indexOf("\r\n")).split(' ').value(1));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

class MemorySecrets final : public SecretStore {
public:
    QFuture<SecretReadResult> read(const QString& key) override
    {
        SecretReadResult r;
        r.ok = true;
        if (m_values.contains(key)) r.value = m_values.value(key);
        return cc::readyFuture(r);
    }
    QFuture<bool> write(const QString& key, const QString& value) override
    {
        m_values.insert(key, value);
        return cc::readyFuture(true);
    }
    QFuture<bool> remove(const QString& key) override
    {
        m_values.remove(key);
        return cc::readyFuture(true);
    }
    QString lastError() const override { return {}; }

private:
    QHash<QString, QString> m_values;
};

// A signed-in console talking to a backend in this process.
struct SignedIn {
    LocalBackend backend;
    MemorySecrets secrets;
    MemoryPreferences prefs;
    SignedIn()
    {
        SecretStore::setInstance(&secrets);
        Preferences::setInstance(&prefs);
        AppConfig::setApiBaseUrl(backend.base());
        const QFuture<bool> stored = SharedService::setLoginDetails(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        if (!runUntil([&] { return stored.isFinished(); }) || !stored.result()) std::abort();
    }
    // The stores go with this: the figures after it (the start's private keyring) use the real ones.
    ~SignedIn()
    {
        SecretStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        AppConfig::setApiBaseUrl(QUrl());
    }
};

// A window of the desktop's size for a page, as a user sees it.
struct DesktopWindow {
    QWidget window;
    explicit DesktopWindow(QWidget* page)
    {
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window.show();
    }
};

QStringList memberNumbers(int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i) numbers << QStringLiteral("9715%1").arg(i, 8, 10, QLatin1Char('0'));
    return numbers;
}

QByteArray groupBody(int members)
{
    const QJsonObject group{{"_id", "g1"}, {"name", "VIP"}, {"description", "Best buyers"},
                            {"members", QJsonArray::fromStringList(memberNumbers(members))}};
    return QJsonDocument(QJsonObject{{"group", group}}).toJson(QJsonDocument::Compact);
}

// The composer opened on the list that `id` names, loaded and painted.
Opened composerOn(const QString& id, int members)
{
    auto* page = new SendComposerPage(id, QStringLiteral("VIP"));
    auto shown = std::make_shared<DesktopWindow>(page);
    if (!runUntil([&] { return !page->isLoadingGroup() && page->memberChips().size() == members; })) std::abort();
    shown->window.repaint();
    return shown;
}

// The anchor: the same names, read from the same reply, in a uniform list view of the same window.
Opened namesOn(const QByteArray& body)
{
    struct Names {
        QStringListModel names;
        AnchorView* view = new AnchorView;  // the window's
        DesktopWindow shown{view};
    };
    auto n = std::make_shared<Names>();
    {
        const QJsonArray list = QJsonDocument::fromJson(body).object().value(u"group").toObject().value(u"members").toArray();
        QStringList numbers;
        numbers.reserve(list.size());
        for (const QJsonValue& v : list) numbers << v.toString();
        n->names.setStringList(numbers);
    }
    malloc_trim(0);
    n->view->setModel(&n->names);
    n->shown.window.repaint();
    return n;
}

// One child's figure, printed for the parent: "footprint <resident KiB> <heap KiB>". The replies are
// made before anything is measured.
int childMain(const QByteArray& kind, int count)
{
    constexpr int kWarmRows = 200, kWarmMembers = 10;
    std::function<Opened()> warm, open;
    QList<QByteArray> small, bodies;
    if (kind.startsWith("reply-")) {
        small = oneReply(kWarmRows);
        bodies = oneReply(count);
    } else if (kind.startsWith("pages-")) {
        small = pagesOf(kWarmRows);
        bodies = pagesOf(count);
    } else if (kind.startsWith("composer-")) {
        small = {groupBody(kWarmMembers)};
        bodies = {groupBody(count)};
    }
    std::unique_ptr<SignedIn> session;
    if (kind == "reply-console" || kind == "pages-console") {
        warm = [&] { return Opened(consoleOver(small)); };
        open = [&] { return Opened(consoleOver(bodies)); };
    } else if (kind == "reply-anchor" || kind == "pages-anchor") {
        warm = [&] { return Opened(anchorOver(small)); };
        open = [&] { return Opened(anchorOver(bodies)); };
    } else if (kind == "composer-console") {
        session = std::make_unique<SignedIn>();
        session->backend.answer = [&](const QByteArray& target) {
            return target.contains("contact-groups/warm") ? small[0] : bodies[0];
        };
        warm = [&] { return composerOn(QStringLiteral("warm"), kWarmMembers); };
        open = [&] { return composerOn(QStringLiteral("g1"), count); };
    } else if (kind == "composer-anchor") {
        warm = [&] { return namesOn(small[0]); };
        open = [&] { return namesOn(bodies[0]); };
    } else {
        return 2;
    }
    const Footprint f = footprintOf(warm, open);
    std::printf("footprint %.1f %.1f\n", f.residentKiB, f.heapKiB);
    std::fflush(stdout);
    // Tearing down is no part of any figure.
    _exit(0);
}

Footprint childFootprint(const char* kind, int count)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(kind), QString::number(count)});
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (words.size() != 3 || words[0] != "footprint") {
        std::printf("  (the %s child gave no figure)\n", kind);
        return {};
    }
    return {words[1].toDouble(), words[2].toDouble()};
}

struct Footprints {
    Footprint console, anchor;
};

// Children of both sides in alternating rounds; the median of each side's figures. A child of 100,000
// rows takes seconds and its figure varies little between rounds: three rounds of those.
Footprints pairedFootprints(const char* consoleKind, const char* anchorKind, int count)
{
    const int rounds = quick ? 1 : count >= 100000 ? 3 : 5;
    std::vector<Footprint> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(childFootprint(consoleKind, count));
        b.push_back(childFootprint(anchorKind, count));
    }
    const auto med = [](std::vector<Footprint> v, double Footprint::*field) {
        std::vector<double> values;
        for (const Footprint& f : v) values.push_back(f.*field);
        return median(values);
    };
    return {{med(a, &Footprint::residentKiB), med(a, &Footprint::heapKiB)},
            {med(b, &Footprint::residentKiB), med(b, &Footprint::heapKiB)}};
}

void replyMemory()
{
    for (const auto& [rows, figure] : {std::pair{10000, "resident memory after one reply of 10,000"},
                                       std::pair{100000, "resident memory after one reply of 100,000"}}) {
        const Footprints f = pairedFootprints("reply-console", "reply-anchor", rows);
        report(figure, f.console.residentKiB / 1024, f.anchor.residentKiB / 1024, "MiB", "<= 2.5 x");
        std::printf("  (heap in use: console %.1f MiB, anchor %.1f MiB)\n", f.console.heapKiB / 1024,
                    f.anchor.heapKiB / 1024);
    }
}

// The rows as the console takes them in, in pages of 25, at 10,000 and at 100,000: what the whole
// process's resident memory grew by, and the heap's share of it.
void pagedMemory()
{
    for (const auto& [rows, figure] : {std::pair{10000, "resident growth, 10,000 rows in pages of 25"},
                                       std::pair{100000, "resident growth, 100,000 rows in pages of 25"}}) {
        const Footprints f = pairedFootprints("pages-console", "pages-anchor", rows);
        report(figure, f.console.residentKiB / 1024, f.anchor.residentKiB / 1024, "MiB", "<= 2 x");
        std::printf("  (heap in use: console %.1f MiB, anchor %.1f MiB; per row %.0f B and %.0f B)\n",
                    f.console.heapKiB / 1024, f.anchor.heapKiB / 1024, f.console.heapKiB * 1024 / rows,
                    f.anchor.heapKiB * 1024 / rows);
    }
}

void composerMemory()
{
    const Footprints f = pairedFootprints("composer-console", "composer-anchor", 5000);
    report("composer opened on 5,000 members (resident)", f.console.residentKiB / 1024, f.anchor.residentKiB / 1024,
           "MiB", "<= 1.5 x");
    std::printf("  (heap in use: console %.1f MiB, anchor %.1f MiB)\n", f.console.heapKiB / 1024, f.anchor.heapKiB / 1024);
}

// ---- a wheel step in the contacts page at 50,000 contacts, beside a uniform list view of as many rows
// scrolled by the same number of pixels, in windows of the same size; processor time of the step
// (the wheel event, the scroll and the paint that follows).

QByteArray contactsBody(int count)
{
    QJsonArray data;
    for (int i = 0; i < count; ++i) {
        data << QJsonObject{{"name", i % 9 == 4 ? QStringLiteral("عميل %1").arg(i) : nameOf(i)},
                            {"username", QStringLiteral("+9715%1").arg(i, 8, 10, QLatin1Char('0'))},
                            {"shortName", nameOf(i).left(8)}};
    }
    return QJsonDocument(QJsonObject{{"data", data}, {"total", count}}).toJson(QJsonDocument::Compact);
}

bool onXcb() { return QGuiApplication::platformName() == u"xcb"; }

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "scale_bench: %s\n", what);
    std::abort();
}

// Under xcb, the window a side's round injects into stands on top and is exposed (two windows of
// a figure overlap on a screen without a window manager), with the pointer at `at` of `target`.
void readyForHands(QWidget* window, const QWidget* target, QPoint at)
{
    if (!onXcb()) return;
    if (!runUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000))
        fail("the window was not shown");
    if (!XInput::raise(window) || !XInput::moveTo(target, at)) fail("the X server took no pointer move");
    // The X server finds the target under the pointer, and the window has taken the pointer's arrival
    // (its hover and the paint that follows).
    const QPoint global = target->mapToGlobal(at);
    if (!runUntil([&] {
            QWidget* under = QApplication::widgetAt(global);
            return QCursor::pos() == global && (under == target || target->isAncestorOf(under));
        }, 5000))
        fail("the pointer is not over the widget to inject into");
    drain();
}

// A wheel notch through the X server, from its injection to the paint that shows the step: the scroll
// bar has moved and the viewport has painted since.
[[gnu::noinline]] void xWheelStep(QAbstractScrollArea& view, int delta)
{
    PaintCount paints;
    view.viewport()->installEventFilter(&paints);
    QScrollBar* bar = view.verticalScrollBar();
    const int before = bar->value();
    int paintsAtMove = -1;
    const QMetaObject::Connection moved = QObject::connect(bar, &QScrollBar::valueChanged, [&] { paintsAtMove = paints.paints; });
    // X buttons 5 and 4: the wheel turned towards the operator (down the list) and away from them.
    if (!XInput::click(delta < 0 ? 5 : 4)) fail("the X server took no wheel notch");
    QElapsedTimer t;
    t.start();
    while ((bar->value() == before || paints.paints <= paintsAtMove) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(moved);
    view.viewport()->removeEventFilter(&paints);
    if (bar->value() == before) fail("a wheel notch did not scroll the list");
}

[[gnu::noinline]] void wheelStep(QAbstractScrollArea& view, int delta)
{
    if (onXcb()) return xWheelStep(view, delta);
    const QPointF at(view.viewport()->rect().center());
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &event);
    // The paint that the scroll asked for.
    QCoreApplication::processEvents();
}

// Each side's step by a name of its own, for profiles (valgrind --toggle-collect).
[[gnu::noipa]] void consoleWheelStep(QAbstractScrollArea& view, int delta) { wheelStep(view, delta); }
[[gnu::noipa]] void anchorWheelStep(QAbstractScrollArea& view, int delta) { wheelStep(view, delta); }

void contactsWheel()
{
    const int rows = 50000;
    SignedIn session;
    const QByteArray page1 = contactsBody(rows);
    const QByteArray rest = QJsonDocument(QJsonObject{{"data", QJsonArray()}, {"total", rows}}).toJson();
    session.backend.answer = [&](const QByteArray& target) { return target.contains("page=1&") ? page1 : rest; };
    // Hosted as the settings hub pushes it: under its top bar, on the page background.
    auto* page = new ContactsListPage(true);
    auto* screen = new QWidget;
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FlatTopBar(QStringLiteral("Contacts"), screen));
    column->addWidget(new CommandCenterBackground(page, screen), 1);
    DesktopWindow console(screen);
    // Loaded, and the counter done counting up (its frames are no part of a step).
    if (!runUntil([&] { return page->contacts().size() == rows && page->counter()->text() == u"50,000"; })) std::abort();
    PaintedRowsView* view = page->listView();
    drain();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    drain();

    QStringListModel names;
    {
        QStringList list;
        for (const ContactRow& c : page->contacts()) list << c.name;
        names.setStringList(list);
    }
    auto* anchorView = new AnchorView;
    anchorView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    anchorView->setModel(&names);
    DesktopWindow anchor(anchorView);
    drain();
    // Both move by the same pixels a step.
    anchorView->verticalScrollBar()->setSingleStep(view->verticalScrollBar()->singleStep());
    anchorView->verticalScrollBar()->setValue(anchorView->verticalScrollBar()->maximum() / 2);
    drain();

    const int runs = quick ? 10 : 100;
    // Ten steps down, ten back up, and again.
    int k = 0, j = 0;
    // Offscreen the step is sent to the list and timed by processor time; under xcb it goes through the
    // X server, from the pointer over the list, and is timed from its injection to its paint.
    const Medians m = medianMs(
        runs, [&] { consoleWheelStep(*view, (k++ % 20) < 10 ? -120 : 120); },
        [&] { anchorWheelStep(*anchorView, (j++ % 20) < 10 ? -120 : 120); }, onXcb() ? Clock::Wall : Clock::Cpu,
        [&](bool consoleSide) {
            QAbstractScrollArea* side = consoleSide ? static_cast<QAbstractScrollArea*>(view) : anchorView;
            readyForHands(consoleSide ? &console.window : &anchor.window, side->viewport(), side->viewport()->rect().center());
        });
    std::printf("(a wheel step moves %d px; %s)\n", 3 * view->verticalScrollBar()->singleStep(),
                onXcb() ? "through the X server, injection to paint" : "sent to the list, processor time");
    report("wheel step in the contacts page at 50,000", m.console, m.anchor, "ms", "<= 1.5 x");
}

// ---- each tab of the desktop shell on its first visit and on the next (away to Messages and back),
// from the click on its rail entry to the tab settled: its replies in and painted, and nothing painted
// for a while after. Each tab's first visit is taken in a console of its own (this program started
// again, signed in to the local backend), as a user meets it: the first tab clicked after the start.

// Watches a window's paints and the HTTP replies on their way.
class VisitWatch : public QObject {
public:
    explicit VisitWatch(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~VisitWatch() override { qApp->removeEventFilter(this); }

    struct Settled {
        double ms = 0, cpuMs = 0;  // from the start to the end of the last paint
    };
    // Runs the event loop as the console's own does until nothing has been painted for `quietMs`
    // and no reply is on its way (bounded); times are taken from `start` and `startCpu`.
    Settled settle(const QElapsedTimer& start, double startCpu, int quietMs = 400)
    {
        Settled last;
        QEventLoop loop;
        QTimer quiet, bound;
        quiet.setSingleShot(true);
        quiet.setInterval(quietMs);
        QObject::connect(&quiet, &QTimer::timeout, &loop, [&] { repliesOnTheirWay() ? quiet.start() : loop.quit(); });
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        m_painted = [&] {
            last = {double(start.nsecsElapsed()) / 1e6, processCpuMs() - startCpu};
            quiet.start();
        };
        quiet.start();
        bound.start(30000);
        loop.exec();
        m_painted = nullptr;
        return last;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A reply is a child of its access manager from its creation to its deletion.
        if ((event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) &&
            watched->inherits("QNetworkAccessManager")) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (event->type() == QEvent::ChildAdded) m_children.insert(child);
            else m_children.remove(child);
        }
        // The frame's end: the first turn of the loop after a paint of the window.
        if (event->type() == QEvent::Paint && !m_frameEnding && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_frameEnding = true;
            QTimer::singleShot(0, this, [this] {
                m_frameEnding = false;
                if (m_painted) m_painted();
            });
        }
        return false;
    }

private:
    bool repliesOnTheirWay() const
    {
        return std::any_of(m_children.begin(), m_children.end(), [](QObject* child) {
            const auto* reply = qobject_cast<QNetworkReply*>(child);
            return reply && !reply->isFinished();
        });
    }

    QWidget* m_window;
    QSet<QObject*> m_children;
    bool m_frameEnding = false;
    std::function<void()> m_painted;
};

// In a child: the console signed in to the backend the parent names, the shell settled on Messages,
// then tab `tab` visited, left for Messages and visited again; prints "visits <first> <second>
// <first cpu> <second cpu>" (ms).
[[noreturn]] void tabVisitsChild(int tab)
{
    MemorySecrets secrets;
    MemoryPreferences prefs;
    SecretStore::setInstance(&secrets);
    Preferences::setInstance(&prefs);
    AppConfig::setApiBaseUrl(QUrl(qEnvironmentVariable("MORVIK_BENCH_API")));
    const QStringList login = qEnvironmentVariable("MORVIK_BENCH_LOGIN").split(QLatin1Char(' '));
    if (!awaited(SharedService::setLoginDetails(login.value(0), login.value(1)))) _exit(2);
    // A field's blinking cursor paints without end: no part of a visit.
    QApplication::setCursorFlashTime(0);
    MyApp root;
    root.window()->resize(1280, 800);
    root.start();
    MorvikHomePage* shell = nullptr;
    if (!runUntil([&] {
            auto* gate = qobject_cast<DashboardPage*>(root.navigator()->currentPage());
            shell = gate ? qobject_cast<MorvikHomePage*>(gate->homeShell()) : nullptr;
            return shell && root.providers().inbox().count() > 0 && !root.providers().inbox().loading();
        }))
        _exit(3);
    VisitWatch watch(root.window());
    const auto visit = [&](int index) {
        QElapsedTimer t;
        t.start();
        const double cpu = processCpuMs();
        shell->navItem(index)->click();
        return watch.settle(t, cpu);
    };
    QElapsedTimer t;
    t.start();
    watch.settle(t, processCpuMs());
    const VisitWatch::Settled first = visit(tab);
    visit(0);
    const VisitWatch::Settled second = visit(tab);
    std::printf("visits %.3f %.3f %.3f %.3f\n", first.ms, second.ms, first.cpuMs, second.cpuMs);
    std::fflush(stdout);
    _exit(0);
}

void tabVisits()
{
    if (qEnvironmentVariableIsSet("MORVIK_BENCH_TAB")) tabVisitsChild(qEnvironmentVariableIntValue("MORVIK_BENCH_TAB"));
    DevBackend backend({QStringLiteral("--linked"), QStringLiteral("--quiet")});
    if (!backend.start()) {
        std::printf("tabs: %s\n", qPrintable(backend.error()));
        return;
    }
    const int rounds = quick ? 1 : 5;
    const QStringList labels{"Messages", "Bulk", "Schedule", "Broadcasts", "Activity", "Settings"};
    std::vector<std::vector<double>> first(labels.size()), second(labels.size()), firstCpu(labels.size()),
        secondCpu(labels.size());
    for (int round = 0; round < rounds; ++round) {
        // Messages is built with the shell: its first visit is the start's.
        for (int tab = 1; tab < labels.size(); ++tab) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("MORVIK_BENCH_TAB", QString::number(tab));
            env.insert("MORVIK_BENCH_API", backend.apiBase().toString());
            env.insert("MORVIK_BENCH_LOGIN", backend.instanceId() + QLatin1Char(' ') + backend.token());
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tabs")});
            if (!child.waitForFinished(120000)) {
                child.kill();
                child.waitForFinished();
            }
            const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (words.size() != 5 || words[0] != "visits") {
                std::printf("  (the child visiting %s gave no figure)\n", qPrintable(labels[tab]));
                continue;
            }
            first[tab].push_back(words[1].toDouble());
            second[tab].push_back(words[2].toDouble());
            firstCpu[tab].push_back(words[3].toDouble());
            secondCpu[tab].push_back(words[4].toDouble());
        }
    }
    for (int tab = 1; tab < labels.size(); ++tab) {
        if (first[tab].empty()) continue;
        // The second visit stands as the anchor of the first.
        const QByteArray name = ("tab " + labels[tab] + ", first visit / second").toUtf8();
        report(name.constData(), median(first[tab]), median(second[tab]), "ms", "<= 1.33 x");
        const QByteArray cpu = ("  processor time, tab " + labels[tab]).toUtf8();
        report(cpu.constData(), median(firstCpu[tab]), median(secondCpu[tab]), "ms", "none");
    }
    std::fflush(stdout);
}

// ---- the thread as the operator opens it: a click on an inbox row in the Messages tab of a window
// of the desktop's size, signed in against a backend in this process that answers as the backend
// does (a page of 50 messages, the API's page size, for the thread), to the first paint of the
// thread's bubbles. Beside it the same click to a thread of a few messages, and a plain Qt window: a
// list of the same rows whose click sends the same GET to the same server and shows the 50 messages'
// texts, word-wrapped, in a QListView.

QByteArray threadBody(int count)
{
    QJsonArray data;
    for (const ThreadMessage& m : threadOf(count))
        data << QJsonObject{{"direction", m.direction}, {"text", m.text}, {"messageType", "conversation"},
                            {"status", m.direction == u"inbound" ? "received" : "read"}, {"at", *m.at}};
    const QJsonObject conversation{{"mode", "suggest"}, {"lastAiAction", "none"}, {"pendingSuggestion", QJsonValue()}};
    return QJsonDocument(QJsonObject{{"data", data}, {"conversation", conversation}, {"ai", QJsonObject{{"enabled", true}}}})
        .toJson(QJsonDocument::Compact);
}

// Notes the first paint of a widget that `shows` accepts, wherever in the application it comes.
struct FirstPaint : QObject {
    std::function<bool(QObject*)> shows;
    bool painted = false;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && shows && shows(object)) painted = true;
        return false;
    }
};

// A left click at `at` of `target`: through the X server under xcb (the pointer already there),
// else sent to the widget. Then the event loop runs until `paint` has seen its paint, and that paint
// is done; the time from the click's injection.
double clickToPaint(QWidget* target, QPoint at, FirstPaint& paint)
{
    paint.painted = false;
    QElapsedTimer t;
    t.start();
    if (onXcb()) {
        if (!XInput::click(1)) fail("the X server took no click");
    } else {
        const QPointF local(at), global(target->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    while (!paint.painted && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!paint.painted) fail("a click was never followed by its paint");
    return ms;
}

// The plain Qt window: the rows' texts on the left; a click on one GETs the thread and shows its
// messages' texts word-wrapped on the right, at the end.
struct PlainThreadWindow {
    QWidget window;
    QStringListModel rowTexts, messageTexts;
    QListView* rows = new QListView;
    QListView* messages = new QListView;
    QNetworkAccessManager network;
    QUrl thread;
    PlainThreadWindow(const QStringList& texts, int listWidth)
    {
        window.resize(1280, 800);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        rowTexts.setStringList(texts);
        rows->setModel(&rowTexts);
        rows->setUniformItemSizes(true);
        rows->setFixedWidth(listWidth);
        messages->setModel(&messageTexts);
        messages->setWordWrap(true);
        // In the bubbles' font, so that both shape the same texts at the same size.
        messages->setFont(AppType::body().withSize(16).font());
        messages->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        row->addWidget(rows);
        row->addWidget(messages, 1);
        QObject::connect(rows, &QListView::clicked, &window, [this] {
            QNetworkReply* reply = network.get(QNetworkRequest(thread));
            QObject::connect(reply, &QNetworkReply::finished, &window, [this, reply] {
                reply->deleteLater();
                QStringList texts;
                for (const QJsonValue& v : QJsonDocument::fromJson(reply->readAll()).object().value(u"data").toArray())
                    texts << v.toObject().value(u"text").toString();
                messageTexts.setStringList(texts);
                messages->scrollToBottom();
            });
        });
        window.show();
    }
};

void realThreadOpen()
{
    constexpr int kLong = 50, kShort = 3;
    // Rows 1 and 2 are WhatsApp rows with a thread of 50 and of 3 messages; row 3's thread is empty and
    // opened between runs, so that every run opens its thread afresh.
    constexpr int kLongRow = 1, kShortRow = 2, kRestRow = 3;
    SignedIn session;
    const QByteArray rowsBody = conversationsBody(0, InboxProvider::kPageSize, InboxProvider::kPageSize);
    const QByteArray longThread = threadBody(kLong), shortThread = threadBody(kShort), restThread = threadBody(0);
    QByteArray longTarget;
    session.backend.answer = [&](const QByteArray& target) -> QByteArray {
        const QString path = QUrl::fromPercentEncoding(target);
        if (path.contains(u"/thread")) {
            if (path.contains(phoneOf(kLongRow) + QStringLiteral("/thread"))) {
                longTarget = target;
                return longThread;
            }
            return path.contains(phoneOf(kShortRow) + QStringLiteral("/thread")) ? shortThread : restThread;
        }
        if (path.contains(u"/conversations?")) return rowsBody;
        return "{\"success\":true}";
    };
    InboxProvider inbox(InboxProvider::Backend::apiService());
    SocketService socket;
    auto* split = new DeskMessagesSplit(&inbox, &socket);
    DesktopWindow console(split);
    if (inbox.count() == 0 && !inbox.loading()) inbox.refresh();
    if (!runUntil([&] { return split->isWide() && inbox.count() == InboxProvider::kPageSize && !inbox.loading(); }, 20000))
        fail("the inbox did not load its rows");
    drain();
    InboxListView* list = split->list()->listView();
    // Clicks in turn a little left and right of a row's middle: two presses at one point in quick
    // succession are a double click, which no operator means here.
    int clicks = 0;
    const auto aside = [&](QRect row) { return row.center() + QPoint(clicks++ % 2 ? 16 : -16, 0); };
    const auto rowPoint = [&](int row) { return aside(list->visualRect(list->model()->index(row, 0))); };
    const auto opened = [&](int row, int count) {
        ConversationPage* thread = split->thread();
        return thread && thread->params().phone == phoneOf(row) && !thread->loading() &&
               thread->threadView()->messages().size() == count;
    };
    FirstPaint paint;
    qApp->installEventFilter(&paint);
    // The console's side: the empty thread opened and drawn (untimed), the pointer on the row, then the
    // click to the first paint of the thread view holding the row's messages.
    const auto consoleOpen = [&](int row, int count) {
        paint.shows = {};
        split->select(inbox.at(kRestRow));
        if (!runUntil([&] { return opened(kRestRow, 0); }, 10000)) fail("the empty thread did not open");
        const QPoint at = rowPoint(row);
        readyForHands(&console.window, list->viewport(), at);
        drain();
        paint.shows = [&, count](QObject* object) {
            ConversationPage* thread = split->thread();
            return thread && object == thread->threadView() && thread->threadView()->messages().size() == count;
        };
        const double ms = clickToPaint(list->viewport(), at, paint);
        if (!opened(row, count)) fail("the click opened another thread");
        return ms;
    };
    consoleOpen(kLongRow, kLong);  // and the address of the thread's GET is known from here on
    consoleOpen(kShortRow, kShort);

    PlainThreadWindow plain(BenchRows::rowTexts(QJsonDocument::fromJson(rowsBody).object().value(u"data").toArray()),
                            DeskMessagesSplit::kListWidth);
    plain.thread = session.backend.base().resolved(QUrl::fromEncoded(longTarget));
    drain();
    const auto plainOpen = [&] {
        paint.shows = {};
        plain.messageTexts.setStringList({});
        drain();
        const QPoint at = aside(plain.rows->visualRect(plain.rowTexts.index(kLongRow)));
        readyForHands(&plain.window, plain.rows->viewport(), at);
        paint.shows = [&](QObject* object) {
            return object == plain.messages->viewport() && plain.messageTexts.rowCount() == kLong;
        };
        return clickToPaint(plain.rows->viewport(), at, paint);
    };
    plainOpen();

    const int runs = quick ? 3 : 15;
    std::vector<double> longMs, shortMs, plainMs;
    for (int done = 0; done < runs; done += 5) {
        for (int i = done; i < std::min(runs, done + 5); ++i) longMs.push_back(consoleOpen(kLongRow, kLong));
        for (int i = done; i < std::min(runs, done + 5); ++i) shortMs.push_back(consoleOpen(kShortRow, kShort));
        for (int i = done; i < std::min(runs, done + 5); ++i) plainMs.push_back(plainOpen());
    }
    qApp->removeEventFilter(&paint);
    std::printf("(a click on an inbox row to the first paint of its thread; %s; the plain list's rows %d px high)\n",
                onXcb() ? "through the X server" : "sent to the list", plain.messages->sizeHintForRow(0));
    report("open a thread of 50 by a click, first paint", median(longMs), median(plainMs), "ms", "<= 1.5 x");
    report("  the same beside a thread of 3 messages", median(longMs), median(shortMs), "ms", "none");
}

}  // namespace

int main(int argc, char** argv)
{
    // Figures named on the command line run alone: live, search, page, scroll, memory, reply, pages,
    // composer, contacts, tabs, thread, start.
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
    if ((wanted("start") || wanted("inbox-start")) && !session.startDesktop()) return 1;
    QApplication app(argc, argv);
    CommandCenterTheme::apply(app);
    if (argc == 4 && QByteArray(argv[1]) == "--child") return childMain(argv[2], QByteArray(argv[3]).toInt());
    std::printf("platform %s%s%s\n", qPrintable(QGuiApplication::platformName()),
                QGuiApplication::platformName() == "xcb" ? qPrintable(" on display " + qEnvironmentVariable("DISPLAY")) : "",
                quick ? " (quick smoke run)" : "");
    if (wanted("live")) {
        const std::vector<Medians> atOnce =
            liveMessages({10000, 100000}, {"live message at 10,000 rows", "live message at 100,000 rows"},
                         {"<= 1.5 x", "<= 1.5 x"});
        reportGrowth("live message, 100,000 / 10,000 rows", atOnce[0], atOnce[1], 1.3);
        const std::vector<Medians> top = liveMessages(
            {10000, 100000}, {"live message at 10,000, top, event loop", "live message at 100,000, top, event loop"},
            {"<= 1.2 x", "<= 1 x"}, Shown::LoopAtTop);
        reportGrowth("live message, top, event loop, 100k / 10k", top[0], top[1], 1.3);
        liveMessages({10000}, {"live message at 10,000, middle, event loop"}, {"<= 1.2 x"}, Shown::LoopAtMiddle);
    }
    // A keystroke's repaint and a next page touch what is shown and what arrived: neither may grow
    // with the rows loaded.
    if (wanted("search")) {
        const std::vector<Keystroke> keys =
            searchKeystrokes({10000, 100000}, {"search keystroke at 10,000 rows", "search keystroke at 100,000 rows"});
        const Keystroke& small = keys[0];
        const Keystroke& large = keys[1];
        std::printf("(the search scans the rows: the whole keystroke grows %.2f x, the anchor's %.2f x)\n",
                    large.whole.console / small.whole.console, large.whole.anchor / small.whole.anchor);
        reportGrowth("search keystroke's repaint, 100,000 / 10,000", small.repaint, large.repaint, 1.3, true);
    }
    if (wanted("page")) {
        const Medians small = nextPage(10000, "next page of 25 with 10,000 loaded");
        const Medians large = nextPage(100000, "next page of 25 with 100,000 loaded");
        reportGrowth("next page, 100,000 / 10,000 rows", small, large, 1.3);
    }
    if (wanted("scroll")) scroll();
    if (wanted("memory")) memoryPerRow();
    if (wanted("reply")) replyMemory();
    if (wanted("pages")) pagedMemory();
    if (wanted("composer")) composerMemory();
    if (wanted("contacts")) contactsWheel();
    if (wanted("tabs")) tabVisits();
    if (wanted("thread")) {
        realThreadOpen();
        threadOpen();
    }
    if (wanted("bubble")) bubble();
    if (wanted("start")) startUp(QCoreApplication::applicationDirPath());
    if (wanted("start") || wanted("inbox-start")) storedLoginStart(QCoreApplication::applicationDirPath());
    return 0;
}
