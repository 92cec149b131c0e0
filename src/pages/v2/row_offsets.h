#pragma once
// The rows of a long list in their order, each with a value, a height and whether it is shown, kept so
// that every change a live list meets costs O(log N): moving, inserting, removing a row, changing its
// height or value, and reading where an item stands (the sum of the heights of the shown rows above
// it) or which item stands at a given offset. A row is found by its place among all rows or among
// the shown ones ("items"); a search hides rows without taking them out. Heights are below 65,536
// pixels, and all of them together below 2^31.
//
// An implicit treap (a binary tree ordered by place, balanced by random priorities) over a pool of
// nodes; each node holds its subtree's count of rows, of items and the sum of their heights.
#include <QtGlobal>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class RowOffsets {
public:
    int rows() const { return count(m_root); }
    int items() const { return m_root ? m_nodes[m_root].items : 0; }
    // The height of every item together.
    qint64 total() const { return m_root ? m_nodes[m_root].sum : 0; }

    void clear()
    {
        m_nodes.resize(1);
        m_free.clear();
        m_root = 0;
    }

    // Replaces every row by `n` rows, row i made by make(i, value, height, shown); O(n).
    template <class Make>
    void assign(int n, Make&& make)
    {
        clear();
        m_nodes.reserve(size_t(n) + 1);
        // Built left to right as a Cartesian tree of the priorities, keeping the right spine.
        std::vector<int32_t> spine;
        for (int i = 0; i < n; ++i) {
            T value{};
            int height = 0;
            bool shown = true;
            make(i, value, height, shown);
            const int32_t node = alloc(std::move(value), height, shown);
            int32_t last = 0;
            while (!spine.empty() && priority(spine.back()) < priority(node)) {
                last = spine.back();
                spine.pop_back();
            }
            m_nodes[node].left = last;
            if (!spine.empty()) m_nodes[spine.back()].right = node;
            spine.push_back(node);
        }
        m_root = spine.empty() ? 0 : spine.front();
        pullAll(m_root);
    }

    void insert(int row, T value, int height, bool shown)
    {
        const int32_t node = alloc(std::move(value), height, shown);
        auto [a, b] = split(m_root, row);
        m_root = merge(merge(a, node), b);
    }

    // Takes out the rows [row, row + n).
    void erase(int row, int n)
    {
        auto [a, rest] = split(m_root, row);
        auto [gone, b] = split(rest, n);
        release(gone);
        m_root = merge(a, b);
    }

    // The row at `from` goes to stand at `to` (counted after it left).
    void move(int from, int to)
    {
        auto [a, rest] = split(m_root, from);
        auto [one, b] = split(rest, 1);
        const auto [c, d] = split(merge(a, b), to);
        m_root = merge(merge(c, one), d);
    }

    const T& value(int row) const { return m_nodes[nodeOfRow(row)].value; }
    int height(int row) const { return m_nodes[nodeOfRow(row)].height; }
    bool shown(int row) const { return m_nodes[nodeOfRow(row)].shown; }
    // The same of item `item` (0 <= item < items()).
    const T& itemValue(int item) const { return m_nodes[nodeOfItem(item)].value; }
    int itemHeight(int item) const { return m_nodes[nodeOfItem(item)].height; }

    // Gives a row new contents; the sums above it follow.
    void set(int row, T value, int height, bool shown)
    {
        std::vector<int32_t>& path = m_path;
        path.clear();
        int32_t t = m_root;
        while (t) {
            path.push_back(t);
            const int left = count(m_nodes[t].left);
            if (row < left) {
                t = m_nodes[t].left;
            } else if (row == left) {
                break;
            } else {
                row -= left + 1;
                t = m_nodes[t].right;
            }
        }
        Node& n = m_nodes[t];
        n.value = std::move(value);
        n.height = uint16_t(height);
        n.shown = shown;
        for (auto it = path.rbegin(); it != path.rend(); ++it) pull(*it);
    }

    // The row of item `item` (0 <= item < items()).
    int rowOfItem(int item) const { return find(By::Items, item).rows; }
    // How many items stand before row `row` (0 <= row <= rows()).
    int itemsBefore(int row) const { return find(By::Rows, row).items; }
    // Where item `item` begins: the heights of the items before it (0 <= item <= items()).
    qint64 offsetOfItem(int item) const { return find(By::Items, item).offset; }
    // The item whose band holds offset `y` (0 <= y); items() when y is past the last one.
    int itemAt(qint64 y) const { return find(By::Height, y).items; }

    // Decides again for every row whether it shows, by shows(row, value); O(N).
    template <class Shows>
    void refilter(Shows&& shows)
    {
        int row = 0;
        visit(m_root, [&](Node& n) { n.shown = shows(row++, static_cast<const T&>(n.value)); });
        pullAll(m_root);
    }

    // Decides again for the rows shown now only whether each still shows, by shows(row, value); the
    // hidden stay hidden. Only subtrees that hold an item are entered: O(k log(N / k)) for k items.
    template <class Shows>
    void narrow(Shows&& shows)
    {
        narrowIn(m_root, 0, shows);
    }

    // Calls f(row, value) for every row in order; O(N).
    template <class F>
    void forEach(F&& f) const
    {
        int row = 0;
        const_cast<RowOffsets*>(this)->visit(m_root, [&](Node& n) { f(row++, static_cast<const T&>(n.value)); });
    }

private:
    struct Node {
        T value{};
        int32_t sum = 0;  // 2^31 pixels: millions of rows
        int32_t left = 0, right = 0;
        int32_t rows = 1, items = 0;
        uint16_t height = 0;
        bool shown = false;
    };

    // A node's priority, from its place in the pool: a bijection that scatters the places, so that
    // no two nodes tie and no order of the rows shows in the tree's shape.
    static uint32_t priority(int32_t t)
    {
        uint32_t h = uint32_t(t) ^ 0x9e3779b9u;
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        return h;
    }

    int count(int32_t t) const { return t ? m_nodes[t].rows : 0; }
    int itemsOf(int32_t t) const { return t ? m_nodes[t].items : 0; }
    qint64 sumOf(int32_t t) const { return t ? m_nodes[t].sum : 0; }

    void pull(int32_t t)
    {
        Node& n = m_nodes[t];
        n.rows = 1 + count(n.left) + count(n.right);
        n.items = (n.shown ? 1 : 0) + itemsOf(n.left) + itemsOf(n.right);
        n.sum = int32_t((n.shown ? n.height : 0) + sumOf(n.left) + sumOf(n.right));
    }
    // Every node's sums again, children before parents (the tree is about 3 log N deep).
    void pullAll(int32_t t)
    {
        if (!t) return;
        pullAll(m_nodes[t].left);
        pullAll(m_nodes[t].right);
        pull(t);
    }
    template <class F>
    void visit(int32_t t, F&& f)
    {
        if (!t) return;
        visit(m_nodes[t].left, f);
        f(m_nodes[t]);
        visit(m_nodes[t].right, f);
    }

    // `first` is the row of t's first row.
    template <class Shows>
    void narrowIn(int32_t t, int first, Shows& shows)
    {
        if (!t || m_nodes[t].items == 0) return;
        const int32_t left = m_nodes[t].left, right = m_nodes[t].right;
        const int row = first + count(left);
        narrowIn(left, first, shows);
        Node& n = m_nodes[t];
        if (n.shown) n.shown = shows(row, static_cast<const T&>(n.value));
        narrowIn(right, row + 1, shows);
        pull(t);
    }

    // Where a descent stopped: at the node that holds the key (0 past the end), with the rows, the
    // items and the heights that stand before it.
    struct Place {
        int32_t node = 0;
        int rows = 0;
        int items = 0;
        qint64 offset = 0;
    };
    // Rows count every row; items and heights only those shown.
    enum class By { Rows, Items, Height };
    Place find(By by, qint64 key) const
    {
        const auto measure = [by](int rows, int items, qint64 sum) -> qint64 {
            return by == By::Rows ? rows : by == By::Items ? items : sum;
        };
        Place p;
        for (int32_t t = m_root; t;) {
            const Node& n = m_nodes[t];
            const qint64 left = measure(count(n.left), itemsOf(n.left), sumOf(n.left));
            if (key < left) {
                t = n.left;
                continue;
            }
            key -= left;
            p.rows += count(n.left);
            p.items += itemsOf(n.left);
            p.offset += sumOf(n.left);
            const qint64 own = measure(1, n.shown ? 1 : 0, n.shown ? n.height : 0);
            if (key < own) {
                p.node = t;
                return p;
            }
            key -= own;
            p.rows += 1;
            p.items += n.shown ? 1 : 0;
            p.offset += n.shown ? n.height : 0;
            t = n.right;
        }
        return p;
    }
    int32_t nodeOfRow(int row) const { return find(By::Rows, row).node; }
    int32_t nodeOfItem(int item) const { return find(By::Items, item).node; }

    // The first `k` rows of t, and the rest.
    std::pair<int32_t, int32_t> split(int32_t t, int k)
    {
        if (!t) return {0, 0};
        Node& n = m_nodes[t];
        const int left = count(n.left);
        if (k <= left) {
            const auto [a, b] = split(n.left, k);
            m_nodes[t].left = b;
            pull(t);
            return {a, t};
        }
        const auto [a, b] = split(n.right, k - left - 1);
        m_nodes[t].right = a;
        pull(t);
        return {t, b};
    }

    int32_t merge(int32_t a, int32_t b)
    {
        if (!a) return b;
        if (!b) return a;
        if (priority(a) > priority(b)) {
            m_nodes[a].right = merge(m_nodes[a].right, b);
            pull(a);
            return a;
        }
        m_nodes[b].left = merge(a, m_nodes[b].left);
        pull(b);
        return b;
    }

    int32_t alloc(T&& value, int height, bool shown)
    {
        int32_t t;
        if (!m_free.empty()) {
            t = m_free.back();
            m_free.pop_back();
        } else {
            t = int32_t(m_nodes.size());
            m_nodes.emplace_back();
        }
        Node& n = m_nodes[t];
        n.value = std::move(value);
        n.left = n.right = 0;
        n.height = uint16_t(height);
        n.shown = shown;
        pull(t);
        return t;
    }

    void release(int32_t t)
    {
        if (!t) return;
        release(m_nodes[t].left);
        release(m_nodes[t].right);
        m_nodes[t].value = T{};
        m_free.push_back(t);
    }

    std::vector<Node> m_nodes = std::vector<Node>(1);  // node 0 stands for "none"
    std::vector<int32_t> m_free;
    std::vector<int32_t> m_path;
    int32_t m_root = 0;
};
