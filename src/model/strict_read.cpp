/*
 * Reads JSON values without quietly accepting a wrong kind. The readers separate three outcomes:
 * an absent or null value takes a default, a fitting one is returned, and anything else gives
 * nothing with a message naming the key. totalOf is the lenient exception, trying a number, then a
 * spelt number, then the fallback.
 */
#include "model/strict_read.h"

#include "model/json_read.h"

#include <cmath>

namespace StrictRead {

namespace {

void fail(QString* error, const QString& what)
{
    if (error) *error = what;
}

std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // 2^63 itself is out of range; every double below it in magnitude and without a fraction fits.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9223372036854775808.0) return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<QString> text(const QJsonObject& map, const QStringList& keys, QString* error)
{
    for (const QString& key : keys) {
        const QJsonValue value = map.value(key);
        if (JsonRead::isAbsent(value)) continue;
        // The first key with a value decides: a wrong kind here fails at once, even if a later key
        // holds a text.
        if (!value.isString()) {
            fail(error, QStringLiteral("“%1” is not a text").arg(key));
            return std::nullopt;
        }
        return value.toString();
    }
    return QString();
}

std::optional<qint64> integer(const QJsonObject& map, const QString& key, qint64 fallback, QString* error)
{
    const QJsonValue value = map.value(key);
    if (JsonRead::isAbsent(value)) return fallback;
    if (auto n = wholeNumber(value)) return n;
    fail(error, QStringLiteral("“%1” is not a whole number").arg(key));
    return std::nullopt;
}

std::optional<qint64> decimalInteger(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qsizetype i = (t.front() == u'+' || t.front() == u'-') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    // Checked before converting, so the one sign and plain ASCII digits are all that get through;
    // "1.5" and "1 000" stop here.
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9') return std::nullopt;
    bool ok = false;
    // The digits may still be too many: 9223372036854775808 is one past the largest qint64 and
    // clears ok.
    const qint64 n = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

qint64 totalOf(const QJsonValue& value, qint64 fallback)
{
    if (JsonRead::isAbsent(value)) return fallback;
    if (auto n = wholeNumber(value)) return *n;
    return decimalInteger(JsonRead::textForm(value)).value_or(fallback);
}

} // namespace StrictRead
