// The chunked display order reads the same as a plain vector after any sequence of appended pages,
// moves to the top and elsewhere, inserts, removals and reloads, at sizes that split, join and share
// its chunks; and its search finds the place a sorted vector's would.
#include "provider/chunked_order.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>

namespace {

using Order = ChunkedOrder<int>;

void expectSame(const Order& order, const std::vector<int>& plain, int step)
{
    SCOPED_TRACE(testing::Message() << "after step " << step);
    ASSERT_EQ(order.size(), int(plain.size()));
    ASSERT_EQ(order.empty(), plain.empty());
    if (plain.empty()) return;
    ASSERT_EQ(order.front(), plain.front());
    ASSERT_EQ(order.back(), plain.back());
    // In order (the remembered chunk), then out of order (the tree's descent).
    for (int i = 0; i < int(plain.size()); ++i) ASSERT_EQ(order[i], plain[size_t(i)]) << "place " << i;
    for (int i = int(plain.size()) - 1; i >= 0; i -= 7) ASSERT_EQ(order[i], plain[size_t(i)]) << "place " << i;
    std::vector<int> visited;
    order.forEach([&](int v) { visited.push_back(v); });
    ASSERT_EQ(visited, plain);
}

TEST(ChunkedOrder, FollowsRandomChangesAsAPlainVectorWould)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto pick = [&](int below) { return int(random() % unsigned(below)); };
        Order order;
        std::vector<int> plain;
        int made = 0;
        for (int step = 0; step < 3000; ++step) {
            const int n = int(plain.size());
            // Early on the list grows by pages; later it shrinks at times, so that chunks empty and join.
            const int op = pick(n < 8 ? 2 : 12);
            if (op == 0) {
                // A next page.
                for (int i = 0, count = 1 + pick(100); i < count; ++i) {
                    order.push_back(made);
                    plain.push_back(made++);
                }
            } else if (op == 1) {
                const int at = pick(n + 1);
                order.insert(at, made);
                plain.insert(plain.begin() + at, made++);
            } else if (op <= 5) {
                // A live message: to the top mostly, anywhere at times.
                const int from = pick(n), to = op == 5 ? pick(n) : 0;
                order.move(from, to);
                const int moved = plain[size_t(from)];
                plain.erase(plain.begin() + from);
                plain.insert(plain.begin() + to, moved);
            } else if (op <= 9) {
                // Removals, in runs from one place, so that a chunk falls below its least.
                const int at = pick(n);
                for (int i = 0, count = 1 + pick(std::min(n - at, op == 9 ? 200 : 3)); i < count; ++i) {
                    ASSERT_EQ(order.take(at), plain[size_t(at)]);
                    plain.erase(plain.begin() + at);
                }
            } else if (op == 10 && pick(10) == 0) {
                // A first page taken again.
                order.clear();
                plain.clear();
            } else if (op == 11 && pick(4) == 0) {
                // Every place read at random.
                for (int i = 0; i < 50; ++i) {
                    const int at = pick(n);
                    ASSERT_EQ(order[at], plain[size_t(at)]);
                }
            }
            expectSame(order, plain, step);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(ChunkedOrder, SearchFindsWhereASortedVectorWould)
{
    // Large enough for many chunks; values in decreasing order, as the inbox's stamps stand.
    for (const int n : {0, 1, Order::kMax, Order::kMax + 1, 5000}) {
        SCOPED_TRACE(testing::Message() << n << " values");
        Order order;
        std::vector<int> plain;
        for (int i = 0; i < n; ++i) {
            order.push_back(-3 * i);
            plain.push_back(-3 * i);
        }
        // Moves to the top keep the order sorted when the moved value takes a new largest key.
        for (int i = 0; i < std::min(n, 700); ++i) {
            const int from = (i * 37) % n;
            const int value = plain.front() + 1 + (i % 2);
            order.take(from);
            order.insert(0, value);
            plain.erase(plain.begin() + from);
            plain.insert(plain.begin(), value);
        }
        for (int key = (plain.empty() ? 0 : plain.front()) + 2; key >= -3 * n - 2; key -= n > 100 ? 13 : 1) {
            const auto expected = std::partition_point(plain.begin(), plain.end(), [key](int v) { return v > key; });
            ASSERT_EQ(order.partitionPoint([key](int v) { return v > key; }), int(expected - plain.begin())) << "key " << key;
        }
    }
}

}  // namespace
