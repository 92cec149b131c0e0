#pragma once
// A JSON value whose objects keep their keys in insertion order. Request bodies are written with it
// because the backend's endpoints list their keys in a fixed order and QJsonObject sorts them; and
// replies whose key order matters (an export's columns follow the first record's keys) are read
// with parse().
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class OrderedJson {
public:
    using Array = std::vector<OrderedJson>;
    using Object = std::vector<std::pair<QString, OrderedJson>>;

    OrderedJson() = default;  // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool b) : m_value(b) {}
    OrderedJson(int n) : m_value(qint64(n)) {}
    OrderedJson(qint64 n) : m_value(n) {}
    OrderedJson(double d) : m_value(d) {}
    OrderedJson(const QString& s) : m_value(s) {}
    OrderedJson(const char* s) : m_value(QString::fromUtf8(s)) {}
    OrderedJson(const QStringList& list);

    static OrderedJson object();
    static OrderedJson array();
    // Converts a parsed value; object keys come in QJsonObject's (sorted) order.
    static OrderedJson fromJsonValue(const QJsonValue& value);
    // Parses JSON text in UTF-8, every object keeping its keys in the text's order (of a repeated
    // key the last value counts); nothing when the text is not JSON.
    static std::optional<OrderedJson> parse(const QByteArray& utf8);

    // Adds a key at the end of an object (a null value becomes an object first); an existing key is
    // replaced where it stands.
    OrderedJson& insert(const QString& key, OrderedJson value);
    // Adds an element at the end of an array (a null value becomes an array first).
    OrderedJson& append(OrderedJson value);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }
    bool isArray() const { return std::holds_alternative<Array>(m_value); }
    const Object* asObject() const { return std::get_if<Object>(&m_value); }
    const Array* asArray() const { return std::get_if<Array>(&m_value); }
    QStringList keys() const;
    // An object's value for the key; nullptr when this is no object or has no such key.
    const OrderedJson* find(QStringView key) const;
    // The value as text: a text unchanged, an integral number without a fraction and any other in
    // its shortest decimal form, true/false as words, null as "", arrays and objects as compact JSON.
    QString textForm() const;

    // Compact JSON text in UTF-8; non-finite numbers are written as null.
    QByteArray toJson() const;
    QJsonValue toJsonValue() const;

private:
    void write(QByteArray& out) const;
    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> m_value;
};
