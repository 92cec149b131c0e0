#pragma once
// What the fuzz targets share: the input read as JSON, as the console reads a reply or an event, and
// a check that a read record behaves as a value (copies compare equal, its derived texts are safe).
#include <QByteArray>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace fuzz {

inline std::optional<QJsonDocument> json(const uint8_t* data, size_t size)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

// For targets that need the application's image and font machinery; headless, made once.
inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
inline void expect(bool holds)
{
    if (!holds) std::abort();
}

template <class T>
void use(const T& value)
{
    const T copy = value;
    expect(copy == value);
    if constexpr (requires { value.displayName(); }) (void)value.displayName();
    if constexpr (requires { value.secondaryLine(); }) (void)value.secondaryLine();
    if constexpr (requires { value.effectiveSafety(); }) (void)value.effectiveSafety();
    if constexpr (requires { value.shouldWarn(); }) (void)value.shouldWarn();
    if constexpr (requires { value.listed(); }) (void)value.listed();
    if constexpr (requires { value.canTick(); }) (void)value.canTick();
    if constexpr (requires { value.imageKeys(); }) (void)value.imageKeys();
    if constexpr (requires { value.formattedTime(); }) {
        (void)value.formattedRecurrence();
        (void)value.formattedTime();
        (void)value.recipientsInfo();
        (void)value.recipientsCount();
        (void)value.tableMessage();
        (void)T::formattedDate(value.createdAt);
    }
    if constexpr (requires { value.pageCount(); }) {
        (void)value.pageCount();
        for (const auto& row : value.data) use(row);
    }
    // An update that names no field changes nothing.
    if constexpr (requires { value.copyWith({}); }) expect(value.copyWith({}) == value);
}

template <class T>
void use(const std::optional<T>& value)
{
    if (value) use(*value);
}

template <class T>
void use(const QList<T>& values)
{
    for (const T& v : values) use(v);
}

} // namespace fuzz
