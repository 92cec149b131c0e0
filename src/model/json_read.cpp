/*
 * Gives the model readers one set of rules for loosely typed JSON. Most readers first separate
 * absent values (missing or null) from present ones, then either convert through textForm or
 * accept only one JSON kind. Numbers are clamped, replaced by a fallback or refused, depending on
 * the function, so the choice of function decides what a bad value turns into.
 */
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
        // Whole numbers are written without a fraction or exponent, so 3.0 gives "3"; from 1e21 up
        // the shortest form is used, as it is for 0.5.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21) {
            // Exact for every integer the decoder keeps as one.
            const QVariant v = value.toVariant();
            if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
            // Reached by whole numbers that are not held as a 64-bit integer, such as 1e20.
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

// Callers test this before textForm, which would turn a null into the text "null".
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

// Cuts toward zero and clamps to int: -2.7 gives -2 and 3000000000 gives 2147483647. A text such
// as "5" is not a number here and gives the fallback.
int truncatedInteger(const QJsonValue& value, int fallback)
{
    if (!value.isDouble()) return fallback;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return int(std::clamp<qint64>(v.toLongLong(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const double d = std::trunc(value.toDouble());
    // NaN passes through clamp unchanged, and casting it to int is undefined, so it has to leave
    // here. Infinities are clamped.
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

// Absent gives an empty list and a wrong kind gives nothing, which lets CompanyProfile::fromJson
// refuse only the latter.
std::optional<QJsonArray> list(const QJsonValue& value)
{
    if (isAbsent(value)) return QJsonArray();
    if (!value.isArray()) return std::nullopt;
    return value.toArray();
}

namespace {
// Optional sign and ASCII decimal digits, within 64 bits.
std::optional<qint64> parseInteger64(const QString& text)
{
    const QString t = text.trimmed();
    const int start = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    // Rejects an empty text and a lone sign.
    if (t.size() <= start) return std::nullopt;
    for (qsizetype i = start; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}
} // namespace

// A number outside int is refused, not clamped as in truncatedInteger: "3000000000" gives nothing.
std::optional<int> parseInteger(const QString& text)
{
    const auto n = parseInteger64(text);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*n);
}

// "1.5e3" gives 1500; "1,5" holds a character outside the accepted set and gives 0.
double realFromText(const QString& text)
{
    const QString t = text.trimmed();
    // Only decimal notation: toDouble also takes "nan" and "inf", which must read as 0 here.
    for (const QChar c : t)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return 0;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    // A text too large for a double, such as "1e999", ends as 0.
    return ok && std::isfinite(d) ? d : 0;
}

double realOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    if (isAbsent(value)) return 0;
    return realFromText(textForm(value));
}

// 0, 0.0 and "0" all count as nothing to show, while an empty text is returned as it is.
std::optional<QString> shownCount(const QJsonObject& map, QStringView key)
{
    const QJsonValue value = map.value(key);
    if (isAbsent(value)) return std::nullopt;
    QString text = textForm(value);
    if (text == u"0") return std::nullopt;
    return text;
}

// The number 7.9 gives 7, but the text "7.9" gives 0 because the text path takes digits only.
qint64 integerOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d)) return 0;
        // The bounds sit just inside the 64-bit range. The largest qint64 rounds up as a double to
        // a value that no longer fits, and casting that back would be undefined.
        return qint64(std::clamp<double>(d, -9.2e18, 9.2e18));
    }
    if (isAbsent(value)) return 0;
    return parseInteger64(textForm(value)).value_or(0);
}

} // namespace JsonRead
