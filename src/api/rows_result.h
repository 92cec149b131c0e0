#pragma once
// The result of the two older list endpoints (the server contacts and the WhatsApp groups): rows,
// nothing (the backend refused, or its reply held no rows), or a failure (no login record, no
// response, a reply that is not what the endpoint gives).
#include <QJsonArray>

struct RowsResult {
    enum class Kind { Rows, Nothing, Failed };

    Kind kind = Kind::Failed;
    QJsonArray rows;  // the rows, unchanged; only for Rows

    static RowsResult ofRows(QJsonArray rows) { return {Kind::Rows, std::move(rows)}; }
    static RowsResult nothing() { return {Kind::Nothing, {}}; }
    static RowsResult failed() { return {Kind::Failed, {}}; }

    // The callers take only a list of rows as success.
    bool isRows() const { return kind == Kind::Rows; }
    bool operator==(const RowsResult&) const = default;
};
