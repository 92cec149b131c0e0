#pragma once
// A long sequence of small values (the inbox's row pointers, in display order) kept in chunks of at
// most kMax, with a Fenwick tree of the chunks' sizes. Reading the value at a place, inserting or
// taking out one anywhere and moving one cost O(kMax + log N), where a flat vector shifts every value
// between the two places: a live message at the top of 100,000 rows moved some 75,000 pointers. A
// sequence ordered by a key is searched in O(log N). Appending fills the last chunk before starting
// another, so a list loaded page by page holds no spare room but the last chunk's.
//
// Reading in order (one place after the other, or forEach) costs O(1) a value: the chunk last read
// is remembered.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <class T>
class ChunkedOrder {
public:
    static constexpr int kMax = 256;       // a full chunk splits in two halves before it takes one more
    static constexpr int kMin = kMax / 4;  // a chunk below this joins a neighbour or shares with it

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const T& operator[](int i) const
    {
        const auto [c, k] = locate(i);
        return m_chunks[size_t(c)][size_t(k)];
    }
    const T& front() const { return m_chunks.front().front(); }
    const T& back() const { return m_chunks.back().back(); }

    void clear()
    {
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_tree.clear();
        m_tree.shrink_to_fit();
        m_size = 0;
        forgetHint();
    }

    void push_back(T value)
    {
        if (m_chunks.empty() || int(m_chunks.back().size()) >= kMax) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kMax);
            m_chunks.back().push_back(std::move(value));
            ++m_size;
            rebuild();
            return;
        }
        m_chunks.back().push_back(std::move(value));
        ++m_size;
        add(int(m_chunks.size()) - 1, 1);
        forgetHint();
    }

    // Puts `value` at place i (0 <= i <= size()).
    void insert(int i, T value)
    {
        if (i >= m_size) return push_back(std::move(value));
        auto [c, k] = locate(i);
        forgetHint();
        if (int(m_chunks[size_t(c)].size()) >= kMax) {
            split(c);
            if (k >= kMax / 2) {
                k -= kMax / 2;
                ++c;
            }
        }
        std::vector<T>& chunk = m_chunks[size_t(c)];
        makeRoom(chunk, 1);
        chunk.insert(chunk.begin() + k, std::move(value));
        ++m_size;
        add(c, 1);
    }

    // Takes out the value at place i (0 <= i < size()).
    T take(int i)
    {
        const auto [c, k] = locate(i);
        forgetHint();
        std::vector<T>& chunk = m_chunks[size_t(c)];
        T value = std::move(chunk[size_t(k)]);
        chunk.erase(chunk.begin() + k);
        --m_size;
        if (chunk.empty()) {
            m_chunks.erase(m_chunks.begin() + c);
            rebuild();
        } else if (int(chunk.size()) < kMin && m_chunks.size() > 1) {
            rejoin(c);
        } else {
            add(c, -1);
        }
        return value;
    }

    // The value at `from` goes to stand at `to` (counted after it left).
    void move(int from, int to)
    {
        if (from == to) return;
        T value = take(from);
        insert(to, std::move(value));
    }

    // The first place whose value is not `before(value)`, for a sequence in which every value for
    // which it holds stands before every value for which it does not; size() when it holds for all.
    template <class Before>
    int partitionPoint(Before&& before) const
    {
        const auto chunk = std::partition_point(m_chunks.begin(), m_chunks.end(),
                                                [&](const std::vector<T>& c) { return before(c.back()); });
        if (chunk == m_chunks.end()) return m_size;
        const int c = int(chunk - m_chunks.begin());
        const auto at = std::partition_point(chunk->begin(), chunk->end(), before);
        return prefix(c) + int(at - chunk->begin());
    }

    // Calls f(value) for every value in order.
    template <class F>
    void forEach(F&& f) const
    {
        for (const std::vector<T>& chunk : m_chunks)
            for (const T& value : chunk) f(value);
    }

private:
    // The chunk of place i and the place within it.
    std::pair<int, int> locate(int i) const
    {
        if (m_hintChunk >= 0 && i >= m_hintStart && i - m_hintStart < int(m_chunks[size_t(m_hintChunk)].size()))
            return {m_hintChunk, i - m_hintStart};
        // The Fenwick tree's descent: the last chunk whose start is at most i.
        const int n = int(m_chunks.size());
        int c = 0, rest = i;
        for (int step = m_highBit; step > 0; step >>= 1) {
            if (c + step <= n && m_tree[size_t(c + step)] <= rest) {
                c += step;
                rest -= m_tree[size_t(c)];
            }
        }
        m_hintChunk = c;
        m_hintStart = i - rest;
        return {c, rest};
    }
    void forgetHint() const { m_hintChunk = -1; }

    // The values in the chunks before chunk c.
    int prefix(int c) const
    {
        int sum = 0;
        for (int k = c; k > 0; k -= k & -k) sum += m_tree[size_t(k)];
        return sum;
    }
    void add(int c, int delta)
    {
        for (size_t k = size_t(c) + 1; k < m_tree.size(); k += k & (~k + 1)) m_tree[k] += delta;
    }
    // The tree again from the chunks' sizes, in O(chunks): after a chunk came or went.
    void rebuild()
    {
        const size_t n = m_chunks.size();
        m_tree.assign(n + 1, 0);
        for (size_t k = 1; k <= n; ++k) {
            m_tree[k] += int(m_chunks[k - 1].size());
            const size_t parent = k + (k & (~k + 1));
            if (parent <= n) m_tree[parent] += m_tree[k];
        }
        m_highBit = 1;
        while (size_t(m_highBit) * 2 <= n) m_highBit *= 2;
        if (n == 0) m_highBit = 0;
        forgetHint();
    }

    // Room for `more` values, growing by doubling up to kMax and never past it.
    static void makeRoom(std::vector<T>& chunk, size_t more)
    {
        const size_t wanted = chunk.size() + more;
        if (wanted <= chunk.capacity()) return;
        chunk.reserve(std::max(wanted, std::min(size_t(kMax), std::max<size_t>(1, chunk.capacity() * 2))));
    }

    // A full chunk c becomes two halves.
    void split(int c)
    {
        std::vector<T>& full = m_chunks[size_t(c)];
        std::vector<T> second(std::make_move_iterator(full.begin() + kMax / 2), std::make_move_iterator(full.end()));
        full.erase(full.begin() + kMax / 2, full.end());
        m_chunks.insert(m_chunks.begin() + c + 1, std::move(second));
        rebuild();
    }

    // A chunk c grown too small joins its neighbour, or shares their values evenly when both would
    // not fit in one.
    void rejoin(int c)
    {
        const int a = c + 1 < int(m_chunks.size()) ? c : c - 1;  // the earlier of the two
        std::vector<T>& first = m_chunks[size_t(a)];
        std::vector<T>& second = m_chunks[size_t(a) + 1];
        const size_t both = first.size() + second.size();
        if (both <= size_t(kMax)) {
            first.reserve(both);
            first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
            m_chunks.erase(m_chunks.begin() + a + 1);
        } else {
            const size_t half = both / 2;
            if (first.size() < half) {
                const size_t n = half - first.size();
                makeRoom(first, n);
                first.insert(first.end(), std::make_move_iterator(second.begin()),
                             std::make_move_iterator(second.begin() + std::ptrdiff_t(n)));
                second.erase(second.begin(), second.begin() + std::ptrdiff_t(n));
            } else {
                const size_t n = first.size() - half;
                makeRoom(second, n);
                second.insert(second.begin(), std::make_move_iterator(first.end() - std::ptrdiff_t(n)),
                              std::make_move_iterator(first.end()));
                first.erase(first.end() - std::ptrdiff_t(n), first.end());
            }
        }
        rebuild();
    }

    std::vector<std::vector<T>> m_chunks;  // none empty
    std::vector<int> m_tree;               // 1-based: m_tree[k] sums the sizes of chunks (k - lowbit(k), k]
    int m_highBit = 0;                     // the highest power of two at most the number of chunks
    int m_size = 0;
    mutable int m_hintChunk = -1;  // the chunk last located, and the place it starts at
    mutable int m_hintStart = 0;
};
