// The rows' offsets, kept in a tree that each change updates in place, read the same as sums worked
// out afresh over a plain list, after any sequence of moves, inserts, removes, height and value
// changes and searches that hide rows or narrow what shows.
#include "pages/v2/row_offsets.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct Plain {
    int value = 0;
    int height = 0;
    bool shown = true;
};

void expectSame(const RowOffsets<int>& tree, const std::vector<Plain>& plain, int step)
{
    SCOPED_TRACE(testing::Message() << "after step " << step);
    ASSERT_EQ(tree.rows(), int(plain.size()));
    int items = 0;
    qint64 offset = 0;
    for (int row = 0; row < int(plain.size()); ++row) {
        const Plain& p = plain[size_t(row)];
        ASSERT_EQ(tree.value(row), p.value) << "row " << row;
        ASSERT_EQ(tree.height(row), p.height) << "row " << row;
        ASSERT_EQ(tree.shown(row), p.shown) << "row " << row;
        ASSERT_EQ(tree.itemsBefore(row), items) << "row " << row;
        if (!p.shown) continue;
        ASSERT_EQ(tree.rowOfItem(items), row) << "item " << items;
        ASSERT_EQ(tree.itemValue(items), p.value) << "item " << items;
        ASSERT_EQ(tree.itemHeight(items), p.height) << "item " << items;
        ASSERT_EQ(tree.offsetOfItem(items), offset) << "item " << items;
        if (p.height > 0) {
            ASSERT_EQ(tree.itemAt(offset), items) << "offset " << offset;
            ASSERT_EQ(tree.itemAt(offset + p.height - 1), items) << "offset " << offset + p.height - 1;
        }
        offset += p.height;
        ++items;
    }
    ASSERT_EQ(tree.items(), items);
    ASSERT_EQ(tree.itemsBefore(int(plain.size())), items);
    ASSERT_EQ(tree.total(), offset);
    ASSERT_EQ(tree.offsetOfItem(items), offset);
    ASSERT_EQ(tree.itemAt(offset), items);
    ASSERT_EQ(tree.itemAt(offset + 1000), items);
    std::vector<int> visited;
    tree.forEach([&](int row, int value) {
        ASSERT_EQ(row, int(visited.size()));
        visited.push_back(value);
    });
    ASSERT_EQ(visited.size(), plain.size());
}

TEST(RowOffsets, FollowsRandomChangesAsAPlainListWould)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto pick = [&](int below) { return int(random() % unsigned(below)); };
        // Heights as the inbox's items have them: mostly one, some taller, now and then none.
        const auto height = [&] { return std::vector<int>{86, 86, 86, 102, 44, 0}[size_t(pick(6))]; };
        RowOffsets<int> tree;
        std::vector<Plain> plain;
        int made = 0;
        for (int step = 0; step < 1500; ++step) {
            const int n = int(plain.size());
            const int op = pick(n < 4 ? 2 : 10);
            if (op == 0 || op == 1) {
                // Insert one row, or a page of them.
                const int at = pick(n + 1), count = op == 0 ? 1 : 1 + pick(25);
                for (int i = 0; i < count; ++i) {
                    const Plain p{made++, height(), pick(4) != 0};
                    tree.insert(at + i, p.value, p.height, p.shown);
                    plain.insert(plain.begin() + at + i, p);
                }
            } else if (op <= 4) {
                // A live message: to the top mostly, anywhere at times.
                const int from = pick(n), to = op == 4 ? pick(n) : 0;
                tree.move(from, to);
                const Plain moved = plain[size_t(from)];
                plain.erase(plain.begin() + from);
                plain.insert(plain.begin() + to, moved);
            } else if (op <= 6) {
                const int row = pick(n);
                const Plain p{made++, height(), pick(3) != 0};
                tree.set(row, p.value, p.height, p.shown);
                plain[size_t(row)] = p;
            } else if (op == 7) {
                const int at = pick(n), count = 1 + pick(std::min(n - at, 30));
                tree.erase(at, count);
                plain.erase(plain.begin() + at, plain.begin() + at + count);
            } else if (op == 8) {
                // A new needle: a third of the rows show, or all again; or a longer needle, which
                // judges again only the rows shown (each told its own row).
                const int mod = 1 + pick(3);
                if (pick(2)) {
                    tree.refilter([&](int, int value) { return value % mod == 0; });
                    for (Plain& p : plain) p.shown = p.value % mod == 0;
                } else {
                    tree.narrow([&](int row, int value) {
                        EXPECT_EQ(plain[size_t(row)].value, value) << "row " << row;
                        EXPECT_TRUE(plain[size_t(row)].shown) << "row " << row;
                        return value % mod == 0;
                    });
                    for (Plain& p : plain) p.shown = p.shown && p.value % mod == 0;
                }
            } else if (pick(20) == 0) {
                // A first page taken again.
                const int count = pick(120);
                plain.clear();
                for (int i = 0; i < count; ++i) plain.push_back({made++, height(), pick(5) != 0});
                tree.assign(count, [&](int i, int& value, int& h, bool& shown) {
                    value = plain[size_t(i)].value;
                    h = plain[size_t(i)].height;
                    shown = plain[size_t(i)].shown;
                });
            }
            expectSame(tree, plain, step);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
