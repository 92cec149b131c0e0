#pragma once
// Tolerant readers for the backend's JSON records: an absent key or a null gives the field's default,
// a value of an unexpected kind gives the default too. Only a key that must hold a list and holds
// something else makes a read fail; list readers then drop the failed element, not the whole list.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <type_traits>

namespace JsonRead {

// The value as text: a text unchanged, a number in decimal, true/false as words. An integral number
// is written without a fraction (the decoder cannot tell 2.0 from 2, and a phone sent as a real must
// keep its digits).
QString textForm(const QJsonValue& value);

bool isAbsent(const QJsonValue& value);  // missing key or null

// "as text, default D"
QString text(const QJsonObject& map, QStringView key, const QString& fallback = QString());
// "optional text": nothing for a missing key or null
std::optional<QString> optionalText(const QJsonObject& map, QStringView key);
// as optionalText, and nothing for an empty text as well
std::optional<QString> nonEmptyText(const QJsonObject& map, QStringView key);
// A JSON number truncated toward zero (clamped to int); anything else, a text of digits included,
// gives the default.
int integer(const QJsonObject& map, QStringView key, int fallback = 0);
int truncatedInteger(const QJsonValue& value, int fallback = 0);
// A JSON number as a real; nothing otherwise.
std::optional<double> real(const QJsonObject& map, QStringView key);
// True only for the JSON true.
bool isTrue(const QJsonObject& map, QStringView key);
// The value when it is true or false; nothing otherwise.
std::optional<bool> flag(const QJsonObject& map, QStringView key);
// The value when it is an object; nothing otherwise.
std::optional<QJsonObject> object(const QJsonObject& map, QStringView key);
// A key that must hold a list: an absent key or null gives an empty list, another kind nothing.
std::optional<QJsonArray> list(const QJsonValue& value);
// The integer that a text spells (optional sign, decimal digits), or nothing.
std::optional<int> parseInteger(const QString& text);

// Numbers typed by the operator or sent as text. A text that is not a finite decimal number
// ("", "abc", "nan", "inf", "1e999") reads as 0, so nothing non-finite ever reaches a body or a
// figure. Surrounding white space is ignored.
double realFromText(const QString& text);
// A JSON number as it is (a non-finite one as 0); any other value read from its text form as
// realFromText does (absent and null read as 0).
double realOf(const QJsonValue& value);
// A JSON number truncated toward zero (clamped to 64 bits; non-finite as 0); any other value read
// from its text form as a decimal integer (optional sign, digits), 0 when it is none.
qint64 integerOf(const QJsonValue& value);
// A count as the reply spells it (its text form), for a summary like "3 added, 1 invalid"; nothing
// when the key is absent, null or "0" (a part the summary leaves out).
std::optional<QString> shownCount(const QJsonObject& map, QStringView key);

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

// Reads the object elements of a list, in order, with T::fromJson. Elements that are not objects are
// skipped, and so is an element whose read fails: one bad row never costs the others. `dropped`
// counts both.
template <class T>
QList<T> readElements(const QJsonArray& array, int* dropped = nullptr)
{
    QList<T> out;
    out.reserve(array.size());
    int bad = 0;
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            ++bad;
            continue;
        }
        using R = decltype(T::fromJson(QJsonObject()));
        if constexpr (detail::IsOptional<R>::value) {
            if (auto row = T::fromJson(element.toObject())) out.append(std::move(*row));
            else ++bad;
        } else {
            out.append(T::fromJson(element.toObject()));
        }
    }
    if (dropped) *dropped = bad;
    return out;
}

// As readElements for a value that must be a list: nothing when it holds another kind; an absent
// value or null gives no rows.
template <class T>
std::optional<QList<T>> readRows(const QJsonValue& value, int* dropped = nullptr)
{
    const auto array = list(value);
    if (!array) return std::nullopt;
    return readElements<T>(*array, dropped);
}

// The rows of a page's list, as readRows reads them; nothing as well when the list holds elements
// and not one of them can be read: such a page is a failed load, never an empty one.
template <class T>
std::optional<QList<T>> readPage(const QJsonValue& value, int* dropped = nullptr)
{
    int bad = 0;
    auto rows = readRows<T>(value, &bad);
    if (dropped) *dropped = bad;
    if (rows && rows->isEmpty() && bad > 0) return std::nullopt;
    return rows;
}

} // namespace JsonRead
