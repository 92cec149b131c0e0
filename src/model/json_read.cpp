#include "model/json_read.h"

#include <QJsonDocument>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace JsonRead {

QString textForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21) {
            // Exact for every integer the decoder keeps as one.
            const QVariant v = value.toVariant();
            if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
            return QString::number(d, 'f', 0);
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

bool isAbsent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

QString text(const QJsonObject& map, QStringView key, const QString& fallback)
{
    const QJsonValue v = map.value(key);
    return isAbsent(v) ? fallback : textForm(v);
}

std::optional<QString> optionalText(const QJsonObject& map, QStringView key)
{
    const QJsonValue v = map.value(key);
    if (isAbsent(v)) return std::nullopt;
    return textForm(v);
}

std::optional<QString> nonEmptyText(const QJsonObject& map, QStringView key)
{
    auto t = optionalText(map, key);
    if (t && t->isEmpty()) return std::nullopt;
    return t;
}

int truncatedInteger(const QJsonValue& value, int fallback)
{
    if (!value.isDouble()) return fallback;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return int(std::clamp<qint64>(v.toLongLong(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const double d = std::trunc(value.toDouble());
    if (std::isnan(d)) return fallback;
    return int(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int integer(const QJsonObject& map, QStringView key, int fallback) { return truncatedInteger(map.value(key), fallback); }

std::optional<double> real(const QJsonObject& map, QStringView key)
{
    const QJsonValue v = map.value(key);
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

bool isTrue(const QJsonObject& map, QStringView key) { return map.value(key) == QJsonValue(true); }

std::optional<bool> flag(const QJsonObject& map, QStringView key)
{
    const QJsonValue v = map.value(key);
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<QJsonObject> object(const QJsonObject& map, QStringView key)
{
    const QJsonValue v = map.value(key);
    if (!v.isObject()) return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> list(const QJsonValue& value)
{
    if (isAbsent(value)) return QJsonArray();
    if (!value.isArray()) return std::nullopt;
    return value.toArray();
}

std::optional<int> parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    int start = 0;
    if (t.startsWith(u'+') || t.startsWith(u'-')) start = 1;
    if (t.size() <= start) return std::nullopt;
    for (int i = start; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return int(n);
}

} // namespace JsonRead
