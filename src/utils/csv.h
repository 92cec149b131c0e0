#pragma once
// The CSV files that the activity report and the contacts page export: fields separated by commas,
// records by CR LF with no line end after the last, a field quoted (inner quotes doubled) only when
// it holds a comma, a double quote, a CR or an LF, UTF-8 without a byte-order mark. Cells are
// written exactly as given: nothing is trimmed, escaped or prefixed.
#include "platform/ordered_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Csv {

// One field as it goes into the file.
QString field(const QString& value);
// The whole file's bytes.
QByteArray encode(const QList<QStringList>& records);

// The export table of records read from a reply (objects; other elements are skipped): a header of
// the first object's keys in their order, leaving out `excludedKey`, then one row per object with
// each header key's value as text (OrderedJson::textForm) and an empty field where the object lacks
// the key or holds null. Keys that only later objects have are not exported. No records: no rows.
QList<QStringList> table(const QList<OrderedJson>& records, const QString& excludedKey = QString());

// Writes the bytes to the path through a QSaveFile, replacing any file there only once everything
// is written: a failed write (a full disk included) leaves an existing file as it was. False on
// failure, with a description for the debug log and the system's reason alone ("No space left on
// device") for the operator.
bool save(const QString& path, const QByteArray& bytes, QString* error = nullptr, QString* reason = nullptr);

// prefix + local time as yyyyMMdd_HHmmss + ".csv", e.g. "Contacts_20260105_093000.csv".
QString defaultFileName(const QString& prefix, const QDateTime& localNow = QDateTime::currentDateTime());

} // namespace Csv
