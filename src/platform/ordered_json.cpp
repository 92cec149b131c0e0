/*
 * Holds a JSON value as a variant tree in which an object is a vector of key/value pairs, so key
 * order is simply the vector's order and a lookup is a linear scan. Values come in through
 * fromJsonValue() and parse(), which both recurse and build with append() and insert(), and go out
 * through toJson(), textForm() or toJsonValue(). Whole numbers and doubles are separate
 * alternatives of the variant. The code that reads a number decides which one it becomes, and that
 * in turn decides how it is printed.
 */
#include "platform/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

// Starting from an empty Array rather than the default makes an empty list come out as [] and not
// as null.
OrderedJson::OrderedJson(const QStringList& list) : m_value(Array{})
{
    auto& arr = std::get<Array>(m_value);
    arr.reserve(list.size());
    for (const QString& s : list) arr.emplace_back(s);
}

OrderedJson OrderedJson::object()
{
    OrderedJson j;
    j.m_value = Object{};
    return j;
}

OrderedJson OrderedJson::array()
{
    OrderedJson j;
    j.m_value = Array{};
    return j;
}

OrderedJson OrderedJson::fromJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return OrderedJson(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // QJsonValue reports every number as Double, so whole ones are turned back into qint64
        // here: 5.0 is held as 5, while 2.5 and 1e16 stay doubles. The bound lies just under 2^53
        // (9007199254740992), below which each whole double is exact and the cast cannot overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return OrderedJson(qint64(d));
        return OrderedJson(d);
    }
    case QJsonValue::String:
        return OrderedJson(value.toString());
    case QJsonValue::Array: {
        OrderedJson a = array();
        for (const QJsonValue& v : value.toArray()) a.append(fromJsonValue(v));
        return a;
    }
    case QJsonValue::Object: {
        OrderedJson o = object();
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it) o.insert(it.key(), fromJsonValue(it.value()));
        return o;
    }
    // Null and Undefined both end up as null.
    default:
        return OrderedJson();
    }
}

namespace {
OrderedJson fromParsed(const nlohmann::ordered_json& j)
{
    using T = nlohmann::ordered_json::value_t;
    switch (j.type()) {
    case T::boolean:
        return OrderedJson(j.get<bool>());
    case T::number_integer:
        return OrderedJson(qint64(j.get<std::int64_t>()));
    case T::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        // The parser gives integers without a minus sign as unsigned, so an ordinary 5 comes this
        // way too. 9223372036854775807 still fits qint64; 9223372036854775808 and above become a
        // double and may lose their last digits.
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max())) return OrderedJson(qint64(u));
        return OrderedJson(double(u));
    }
    case T::number_float:
        return OrderedJson(j.get<double>());
    case T::string:
        return OrderedJson(QString::fromStdString(j.get_ref<const std::string&>()));
    case T::array: {
        OrderedJson a = OrderedJson::array();
        for (const auto& e : j) a.append(fromParsed(e));
        return a;
    }
    case T::object: {
        // The parser has already kept one value per key, in the text's order.
        OrderedJson o = OrderedJson::object();
        for (const auto& [k, v] : j.items()) o.insert(QString::fromStdString(k), fromParsed(v));
        return o;
    }
    default:
        return OrderedJson();
    }
}
} // namespace

std::optional<OrderedJson> OrderedJson::parse(const QByteArray& utf8)
{
    // With exceptions off, a syntax error (empty input included) yields a discarded value, which
    // has to be tested before the tree is walked. The text "null" is valid and returns a null
    // OrderedJson, not nullopt.
    const auto parsed = nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return fromParsed(parsed);
}

const OrderedJson* OrderedJson::find(QStringView key) const
{
    // The pointer returned leads into this object's own vector, so a later insert() of a new key
    // here may reallocate and leave it dangling.
    if (const Object* obj = asObject())
        for (const auto& [k, v] : *obj)
            if (k == key) return &v;
    return nullptr;
}

QString OrderedJson::textForm() const
{
    return std::visit(
        [this](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return QString();
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<V, qint64>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<V, double>) {
                // Whole doubles are written out in full where the shortest form would use an
                // exponent: 1e16 gives 10000000000000000, but 1e21 gives 1e+21. Non-finite values
                // fall through to the next line and come out as words such as "inf", whereas
                // toJson() writes null for them.
                if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e21) return QString::number(v, 'f', 0);
                return QString::number(v, 'g', QLocale::FloatingPointShortest);
            } else if constexpr (std::is_same_v<V, QString>) {
                return v;
            } else {
                return QString::fromUtf8(toJson());
            }
        },
        m_value);
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    // Any other kind of value, not only null, gives way to an empty object and loses its content,
    // so the std::get below cannot throw.
    if (!isObject()) m_value = Object{};
    auto& obj = std::get<Object>(m_value);
    for (auto& [k, v] : obj) {
        if (k == key) {
            // Assigning in place keeps the key's position: setting a to 3 in {"a":1,"b":2} gives
            // {"a":3,"b":2}.
            v = std::move(value);
            return *this;
        }
    }
    obj.emplace_back(key, std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    // As in insert(), a value of another kind is dropped for an empty array.
    if (!isArray()) m_value = Array{};
    std::get<Array>(m_value).push_back(std::move(value));
    return *this;
}

QStringList OrderedJson::keys() const
{
    QStringList out;
    if (const Object* obj = asObject())
        for (const auto& kv : *obj) out << kv.first;
    return out;
}

namespace {
// Works on UTF-8 bytes: those of a multi-byte character are all 0x80 or above, so they match no
// case below and are copied unchanged.
void writeString(QByteArray& out, const QString& s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char c : utf8) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the < 0x20 test, so
        // the comparison and the table indexes use the unsigned value.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += "0123456789abcdef"[u >> 4];
                out += "0123456789abcdef"[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}
} // namespace

// Every nested value appends to the same buffer, so no temporary string is made for each level.
void OrderedJson::write(QByteArray& out) const
{
    std::visit(
        [&out](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<V, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, qint64>) {
                out += QByteArray::number(v);
            } else if constexpr (std::is_same_v<V, double>) {
                // JSON has no notation for infinity or NaN.
                if (!std::isfinite(v)) out += "null";
                else out += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
            } else if constexpr (std::is_same_v<V, QString>) {
                writeString(out, v);
            } else if constexpr (std::is_same_v<V, Array>) {
                out += '[';
                bool first = true;
                for (const auto& e : v) {
                    // The comma goes before each element but the first, so an empty array gives []
                    // and nothing trails.
                    if (!first) out += ',';
                    first = false;
                    e.write(out);
                }
                out += ']';
            } else {
                out += '{';
                bool first = true;
                for (const auto& [k, e] : v) {
                    if (!first) out += ',';
                    first = false;
                    writeString(out, k);
                    out += ':';
                    e.write(out);
                }
                out += '}';
            }
        },
        m_value);
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

QJsonValue OrderedJson::toJsonValue() const
{
    return std::visit(
        [](const auto& v) -> QJsonValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return QJsonValue(QJsonValue::Null);
            } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, qint64> || std::is_same_v<V, QString>) {
                return QJsonValue(v);
            } else if constexpr (std::is_same_v<V, double>) {
                return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
            } else if constexpr (std::is_same_v<V, Array>) {
                QJsonArray a;
                for (const auto& e : v) a.append(e.toJsonValue());
                return a;
            } else {
                QJsonObject o;
                // QJsonObject keeps its keys sorted, so the insertion order ends here; use
                // toJson() where it matters.
                for (const auto& [k, e] : v) o.insert(k, e.toJsonValue());
                return o;
            }
        },
        m_value);
}
