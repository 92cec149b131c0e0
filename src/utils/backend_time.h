#pragma once
// The one form in which the backend writes an instant, "2024-05-01T10:00:00.000Z" (UTC, milliseconds),
// read and written without QDateTime's general parser or a time-zone look-up.
#include <QString>
#include <QStringView>
#include <optional>

namespace BackendTime {
// Milliseconds since the epoch for exactly that form with a real date from 1900 on; nothing for any
// other text, which a caller reads (or keeps) as it came.
std::optional<qint64> readMs(QStringView text);
// Any ISO 8601 form of an instant (with or without milliseconds), the backend's own without QDateTime.
std::optional<qint64> readIsoMs(QStringView text);
// The same form of an instant; readMs(text(ms)) == ms.
QString text(qint64 ms);
} // namespace BackendTime
