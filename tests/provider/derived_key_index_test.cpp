// The index that keeps no key copies: every element stays findable by its key through inserts and
// removals in any order, also when many keys collide on one home slot.
#include "provider/derived_key_index.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Item {
    QString key;
};

// A poor hash on purpose: long runs of neighbouring slots, as removal must keep them probe-able.
struct ShortHash {
    static size_t hash(const Item& i) { return hashOf(i.key); }
    static size_t hashOf(QStringView key) { return size_t(key.size()); }
    static bool matches(const Item& i, QStringView key) { return i.key == key; }
};

std::vector<const Item*> found(const DerivedKeyIndex<Item, ShortHash>& index, const QString& key)
{
    std::vector<const Item*> out;
    index.forEach(key, [&out](Item* i) { out.push_back(i); });
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(DerivedKeyIndexTest, FindsEveryElementThroughRemovalsInAnyOrder)
{
    for (const int stride : {1, 3, 7}) {
        std::vector<std::unique_ptr<Item>> items;
        for (int i = 0; i < 60; ++i) items.push_back(std::make_unique<Item>(Item{QString(i % 13 + 1, u'k') + QString::number(i % 4)}));
        DerivedKeyIndex<Item, ShortHash> index;
        for (auto& i : items) index.insert(i.get());
        std::vector<bool> in(items.size(), true);
        for (size_t step = 0, at = 0; step < items.size() / 2; ++step, at = (at + size_t(stride)) % items.size()) {
            while (!in[at]) at = (at + 1) % items.size();
            index.remove(items[at].get());
            in[at] = false;
            index.remove(items[at].get());  // a second removal does nothing
            for (size_t k = 0; k < items.size(); ++k) {
                std::vector<const Item*> want;
                for (size_t j = 0; j < items.size(); ++j)
                    if (in[j] && items[j]->key == items[k]->key) want.push_back(items[j].get());
                std::sort(want.begin(), want.end());
                ASSERT_EQ(found(index, items[k]->key), want) << "stride " << stride << " step " << step;
            }
        }
        EXPECT_EQ(index.size(), items.size() - items.size() / 2);
        EXPECT_TRUE(found(index, "absent").empty());
        index.clear();
        EXPECT_TRUE(found(index, items[0]->key).empty());
    }
}
