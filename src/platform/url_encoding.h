#pragma once
// Building backend addresses safely: every id or phone number becomes exactly one path segment, and
// every query value is percent-encoded ("+" included, which servers would read as a blank).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

using QueryItems = QList<QPair<QString, QString>>;

namespace UrlEncoding {

// One encoded path segment; "", "." and ".." are refused.
std::optional<QByteArray> pathSegment(const QString& segment);
// The segments joined with "/", each encoded; nothing when any segment is refused.
std::optional<QByteArray> path(const QStringList& segments);
// A query value or name, percent-encoded in full (only unreserved characters stay).
QByteArray queryComponent(const QString& value);
QByteArray query(const QueryItems& items);
// The base address (scheme, host, optional path prefix) followed by the encoded path and query.
QUrl build(const QUrl& base, const QByteArray& encodedPath, const QueryItems& query = {});

} // namespace UrlEncoding
