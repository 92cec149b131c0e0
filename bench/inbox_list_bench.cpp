// The conversation list at scale: 10,000 loaded conversations, repainting one screenful of painted
// rows, filtering them by a search term (with and without a view laying out the result), and the
// list's share of a live message that moves a row to the top.
#include "bench_rows.h"
#include "pages/v2/inbox_list.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"
#include "theme/command_center_theme.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "inbox_list_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        CommandCenterTheme::apply(*a);
        return a;
    }();
    return *instance;
}

using BenchRows::phoneOf;
using BenchRows::rowJson;

std::unique_ptr<InboxProvider> loadedInbox(int rows)
{
    QJsonArray data;
    for (int i = 0; i < rows; ++i) data << rowJson(i);
    const ReplyMap page{{"_ok", true}, {"_status", 200}, {"total", rows}, {"data", data}};
    InboxProvider::Backend backend;
    backend.getConversations = [page](const QString&, int) { return cc::readyFuture(page); };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
    auto inbox = std::make_unique<InboxProvider>(backend);
    inbox->refresh();
    if (inbox->count() != rows) std::abort();
    return inbox;
}

// A shown list of the given size over the inbox, scrolled to its middle.
struct ShownList {
    explicit ShownList(InboxProvider* inbox, QSize size = {412, 800})
        : model(inbox), view(&model)
    {
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
    }
    InboxListModel model;
    InboxListView view;
};

// Paints the rows that one 412 x 800 screen shows (about ten) into an image.
void BM_ListRepaintScreenful(benchmark::State& state)
{
    app();
    auto inbox = loadedInbox(int(state.range(0)));
    ShownList list(inbox.get());
    QImage image(list.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        list.view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ListRepaintScreenful)->Arg(10000)->Unit(benchmark::kMillisecond);

// The search over every loaded row (two terms in turn, so each pass filters anew), model only.
void BM_ListFilter(benchmark::State& state)
{
    app();
    auto inbox = loadedInbox(10000);
    InboxListModel model(inbox.get());
    const QString terms[] = {QStringLiteral("order 12"), QStringLiteral("customer 9")};
    int k = 0;
    for (auto _ : state) {
        model.setQuery(terms[k++ % 2]);
        benchmark::DoNotOptimize(model.visibleCount());
    }
}
BENCHMARK(BM_ListFilter)->Unit(benchmark::kMillisecond);

// The same with a shown view: filter, lay out the rows that match and paint the screen.
void BM_ListFilterShown(benchmark::State& state)
{
    app();
    auto inbox = loadedInbox(10000);
    ShownList list(inbox.get());
    QImage image(list.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // A broad term (most rows stay) and a narrow one (a few stay).
    const QString terms[] = {QStringLiteral("customer"), QStringLiteral("order 12")};
    int k = 0;
    for (auto _ : state) {
        list.model.setQuery(terms[k++ % 2]);
        list.view.doItemsLayout();
        list.view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ListFilterShown)->Unit(benchmark::kMillisecond);

// A live message for a deep row: the inbox moves it to the top and the shown list takes the rows again.
void BM_ListLiveMessage(benchmark::State& state)
{
    app();
    auto inbox = loadedInbox(10000);
    ShownList list(inbox.get());
    int k = 0;
    for (auto _ : state) {
        inbox->applyInboundEvent(QJsonObject{{"fromPhone", phoneOf(9998 - (k++ % 9000))}, {"body", "new"}});
        list.view.doItemsLayout();
    }
}
BENCHMARK(BM_ListLiveMessage)->Unit(benchmark::kMillisecond);

}  // namespace
