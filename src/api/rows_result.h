#pragma once
// The result of the two older list endpoints (the server contacts and the WhatsApp groups): rows,
// nothing (the backend refused, or its reply held no rows), or a failure (no login record, no
// response, a reply that is not what the endpoint gives).
#include <QJsonArray>
#include <optional>

struct RowsResult {
    enum class Kind { Rows, Nothing, Failed };

    Kind kind = Kind::Failed;
    QJsonArray rows;  // the rows, unchanged; only for Rows
    // Set when the rows stopped at the client's cap while the server holds more: the server's count.
    std::optional<qint64> cappedTotal;

    static RowsResult ofRows(QJsonArray rows) { return {Kind::Rows, std::move(rows), std::nullopt}; }
    static RowsResult nothing() { return {Kind::Nothing, {}, std::nullopt}; }
    static RowsResult failed() { return {Kind::Failed, {}, std::nullopt}; }

    // The callers take only a list of rows as success.
    bool isRows() const { return kind == Kind::Rows; }
    bool operator==(const RowsResult&) const = default;
};
