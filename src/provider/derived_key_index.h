#pragma once
// A multi-index of elements by a text key that each element already holds (a phone's digits, an id),
// keeping no copy of the keys: an open-addressed table of the element pointers alone, about a pointer
// and a half per element, the keys read again from the elements while probing. For indexes over tens
// of thousands of rows, where a hash of texts would cost a key copy and a node per row.
//
// Key says how to read an element's key without copying it:
//   static size_t hash(const E&)                  the key's hash; equal keys give equal hashes
//   static size_t hashOf(QStringView key)         the same hash, of a key given as text
//   static bool matches(const E&, QStringView key)
// Elements whose key is empty are the caller's to leave out.
#include <QStringView>
#include <cstddef>
#include <vector>

template <class E, class Key>
class DerivedKeyIndex {
public:
    void insert(E* e)
    {
        if ((m_size + 1) * 10 > m_slots.size() * 7) grow();
        place(e);
        ++m_size;
    }

    // Does nothing when e is not in the index.
    void remove(const E* e)
    {
        if (m_slots.empty()) return;
        const size_t mask = m_slots.size() - 1;
        size_t i = Key::hash(*e) & mask;
        while (m_slots[i] && m_slots[i] != e) i = (i + 1) & mask;
        if (!m_slots[i]) return;
        m_slots[i] = nullptr;
        --m_size;
        // Move back the elements after the gap that probing would no longer reach (linear probing's
        // deletion without tombstones).
        for (size_t j = (i + 1) & mask; m_slots[j]; j = (j + 1) & mask) {
            const size_t home = Key::hash(*m_slots[j]) & mask;
            const bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (reachable) continue;
            m_slots[i] = m_slots[j];
            m_slots[j] = nullptr;
            i = j;
        }
    }

    // Calls f(E*) for every element whose key is `key`, in no particular order.
    template <class F>
    void forEach(QStringView key, F&& f) const
    {
        if (m_slots.empty()) return;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Key::hashOf(key) & mask; m_slots[i]; i = (i + 1) & mask)
            if (Key::matches(*m_slots[i], key)) f(m_slots[i]);
    }

    // Room for `count` elements in all, so that adding that many grows the table once at most.
    void reserve(size_t count)
    {
        size_t wanted = m_slots.empty() ? 16 : m_slots.size();
        while (count * 10 > wanted * 7) wanted *= 2;
        if (wanted == m_slots.size()) return;
        std::vector<E*> old(wanted, nullptr);
        old.swap(m_slots);
        for (E* e : old)
            if (e) place(e);
    }

    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_size = 0;
    }
    size_t size() const { return m_size; }

private:
    void place(E* e)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = Key::hash(*e) & mask;
        while (m_slots[i]) i = (i + 1) & mask;
        m_slots[i] = e;
    }
    void grow()
    {
        std::vector<E*> old(m_slots.empty() ? 16 : m_slots.size() * 2, nullptr);
        old.swap(m_slots);
        for (E* e : old)
            if (e) place(e);
    }

    std::vector<E*> m_slots;  // a power of two long, at most 70 % full
    size_t m_size = 0;
};
