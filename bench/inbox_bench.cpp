// The inbox state at scale: a live message that moves a deep row to the top, a draft landing on a
// row, and decoding pages of 25 and 10,000 rows from JSON.
#include "model/conversation.h"
#include "model/json_read.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

QString phoneOf(int i) { return QStringLiteral("+971 5%1").arg(i, 8, 10, QLatin1Char('0')); }

QJsonObject rowJson(int i)
{
    return QJsonObject{{"customerPhone", phoneOf(i)},
                       {"customerName", QStringLiteral("Customer %1").arg(i)},
                       {"lastMessage", QStringLiteral("مرحبا، هل الطلب جاهز؟ %1").arg(i)},
                       {"lastMessageAt", "2024-05-01T10:00:00.000Z"},
                       {"lastMessageDirection", "inbound"},
                       {"mode", "suggest"},
                       {"status", "open"},
                       {"unreadCount", i % 3},
                       {"lastAiAction", "none"},
                       {"channel", "whatsapp"},
                       {"pendingSuggestion",
                        QJsonObject{{"text", "Your order is ready"},
                                    {"language", "en"},
                                    {"grounded", true},
                                    {"strongMatch", i % 2 == 0},
                                    {"topScore", 0.81},
                                    {"aiRequestId", QStringLiteral("req-%1").arg(i)},
                                    {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "Delivery"}, {"score", 0.8}}}}}}};
}

QJsonObject pageJson(int rows)
{
    QJsonArray data;
    for (int i = 0; i < rows; ++i) data << rowJson(i);
    return QJsonObject{{"_ok", true}, {"_status", 200}, {"total", rows}, {"data", data},
                       {"ai", QJsonObject{{"enabled", true}}}};
}

// A provider holding `rows` conversations, loaded through a backend that answers at once.
std::unique_ptr<InboxProvider> loadedProvider(int rows)
{
    InboxProvider::Backend backend;
    const ReplyMap page = pageJson(rows);
    backend.getConversations = [page](const QString&, int) { return cc::readyFuture(page); };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
    auto provider = std::make_unique<InboxProvider>(backend);
    provider->refresh();
    if (provider->count() != rows) std::abort();
    QObject::connect(provider.get(), &InboxProvider::changed, [] {});
    return provider;
}

// Args: rows loaded, position of the row the message is for. Moving the row at position p to the top
// puts the row above it at p, so the events cycle through the rows 0..p from the bottom up.
void BM_InboundEvent(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int pos = int(state.range(1));
    auto provider = loadedProvider(rows);
    QList<QJsonValue> events;
    for (int i = 0; i <= pos; ++i) events << QJsonObject{{"fromPhone", phoneOf(i)}, {"body", "new message"}};
    qsizetype k = 0;
    for (auto _ : state) {
        provider->applyInboundEvent(events[pos - qsizetype(k % (pos + 1))]);
        ++k;
    }
    if (provider->count() != rows || provider->at(pos).customerPhone != phoneOf(int(pos - (k % (pos + 1)))))
        state.SkipWithError("the row moved was not the one expected");
}
BENCHMARK(BM_InboundEvent)
    ->Args({10000, 0})
    ->Args({10000, 100})
    ->Args({10000, 1000})
    ->Args({10000, 9999})
    ->Args({1000, 999})
    ->Args({100000, 99999});

void BM_SuggestionEvent(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto provider = loadedProvider(rows);
    const QJsonValue event = QJsonObject{
        {"channel", "whatsapp"}, {"customerPhone", phoneOf(rows - 10)}, {"mode", "suggest"},
        {"text", "نعم، الطلب جاهز"}, {"language", "ar"}, {"grounded", true}, {"strongMatch", true},
        {"topScore", 0.9}, {"aiRequestId", "r1"},
        {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "Delivery"}, {"score", 0.9}}}},
        {"safety", QJsonObject{{"verdict", "strong"}, {"reasons", QJsonArray{}}}}};
    for (auto _ : state) provider->applySuggestionEvent(event);
}
BENCHMARK(BM_SuggestionEvent)->Arg(10000);

// JSON bytes of one page to the rows read from them.
void BM_DecodePage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray bytes = QJsonDocument(pageJson(rows)).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const QJsonObject reply = QJsonDocument::fromJson(bytes).object();
        auto decoded = JsonRead::readRows<Conversation>(reply.value(u"data"));
        if (!decoded || decoded->size() != rows) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodePage)->Arg(25)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The share of the above that is the JSON parser's alone.
void BM_ParsePageOnly(benchmark::State& state)
{
    const QByteArray bytes = QJsonDocument(pageJson(int(state.range(0)))).toJson(QJsonDocument::Compact);
    for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
}
BENCHMARK(BM_ParsePageOnly)->Arg(25)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
