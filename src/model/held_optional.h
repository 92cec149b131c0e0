#pragma once
// An optional value held out of line: one pointer in the record that holds it, null when absent, the
// value shared by every copy (it is never changed in place; assigning replaces it). For fields of
// records kept by the thousand that are mostly absent or large, where std::optional would cost the
// value's whole size in every record. Reads like std::optional: `if (v)`, `*v`, `v->x`, `v.value_or(d)`.
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
class HeldOptional {
public:
    using value_type = T;

    HeldOptional() = default;
    HeldOptional(std::nullopt_t) {}
    HeldOptional(const T& value) : m_box(new Box(value)) {}
    HeldOptional(T&& value) : m_box(new Box(std::move(value))) {}
    HeldOptional(const std::optional<T>& value) : m_box(value ? new Box(*value) : nullptr) {}
    HeldOptional(std::optional<T>&& value) : m_box(value ? new Box(std::move(*value)) : nullptr) {}
    // Anything a T is made from, e.g. a text literal for a HeldOptional<QString>.
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, HeldOptional> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    HeldOptional(U&& value) : m_box(new Box(T(std::forward<U>(value))))
    {
    }

    bool has_value() const { return m_box; }
    explicit operator bool() const { return m_box; }
    const T& operator*() const { return m_box->value; }
    const T* operator->() const { return &m_box->value; }
    const T& value() const { return m_box->value; }  // only when has_value()
    template <class U>
    T value_or(U&& fallback) const
    {
        return m_box ? m_box->value : T(std::forward<U>(fallback));
    }
    void reset() { m_box.reset(); }
    std::optional<T> toOptional() const { return m_box ? std::optional<T>(m_box->value) : std::nullopt; }
    operator std::optional<T>() const { return toOptional(); }

    friend bool operator==(const HeldOptional& a, const HeldOptional& b)
    {
        if (a.m_box == b.m_box) return true;
        return a.m_box && b.m_box && a.m_box->value == b.m_box->value;
    }
    friend bool operator==(const HeldOptional& a, const T& b) { return a.m_box && a.m_box->value == b; }
    friend bool operator==(const HeldOptional& a, std::nullopt_t) { return !a.m_box; }

private:
    struct Box : QSharedData {
        template <class V>
        explicit Box(V&& v) : value(std::forward<V>(v))
        {
        }
        const T value;
    };
    QExplicitlySharedDataPointer<const Box> m_box;
};
