#pragma once
// Strict readers for records where a value of the wrong kind must fail the read rather than take a
// default (the report and contacts pages refuse such a page). An absent key or null is never an
// error. The error texts name the key, never a value, so they are safe to show.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace StrictRead {

// The first of the keys present and not null: its text, or the empty text when none is. Fails
// (nothing, with the error set) when that value is not a text.
std::optional<QString> text(const QJsonObject& map, const QStringList& keys, QString* error);
// A whole JSON number (no fraction, within 64 bits), or the default when absent or null; fails for
// any other value.
std::optional<qint64> integer(const QJsonObject& map, const QString& key, qint64 fallback, QString* error);

// A decimal integer spelt by a text (optional sign, digits; surrounding blanks ignored), or nothing.
std::optional<qint64> decimalInteger(const QString& text);
// The integer a reply's total gives: a whole number as it is, else its text form read as a decimal
// integer, else the fallback (absent and null included).
qint64 totalOf(const QJsonValue& value, qint64 fallback);

} // namespace StrictRead
