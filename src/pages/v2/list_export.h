#pragma once
// The CSV export that the activity report and the contacts page share: the save dialog with the
// proposed name ("csv" only) at once; then pages of 100 records of the list's path with the query
// taken once, when the export starts (so one file never mixes two queries), gathered until a page
// comes back empty, the records reach the reply's total or the page cap is hit; then the table, the
// file written as UTF-8 without a byte-order mark (none for no records), and the outcome's snack
// bar (neutral, not green, for a
// file the cap cut short, which says how much it holds). A failure goes to the
// debug log without the address or the token and shows the rose snack bar with "Retry".
#include "api/direct_request.h"
#include "platform/ordered_json.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class CircleIconButton;
class QWidget;

struct ListExportPlan {
    QString path;               // under "api/", e.g. "message-reports"
    QueryItems query;           // after page, pageSize, instanceId and tokenId, in order
    int pageCap = 2000;         // the most pages asked
    // The file's rows (header first) from the records gathered (objects, in reply order); only
    // called with at least one record.
    std::function<QList<QStringList>(const QList<OrderedJson>& records)> table;
    QString filePrefix;         // "MessageReport_"
    QString emptyText;          // "No activity available to export"
    QString rowsWord;           // " rows": "Exported " + n + rowsWord (see exportedText)
    QString failureText;        // "Failed to export activity"
    QString logName;            // "activity": "[export] activity export failed: ..."
};

namespace ListExport {

inline constexpr int kPageSize = 100;

// What the gathering gave: the records, or why it failed.
struct Gathered {
    QList<OrderedJson> records;
    QString error;       // "" on success
    qint64 total = 0;    // the backend's count of records, as its last page gave it
    bool capped = false;  // the page cap stopped the gathering before that count was reached
};

// The outcome's words once the file is written: "Exported 1,234 contacts", or for a file cut at the
// page cap "Exported the first 50,000 of 50,077 contacts" (numbers grouped as en_US).
QString exportedText(const Gathered& gathered, const QString& rowsWord);
// Gathers every record for the plan with the login record; continues only while `context` exists.
QFuture<Gathered> gather(QObject* context, const LoginRecord& login, const ListExportPlan& plan);

// The total that a page of the export gives: a whole number as it is, any other value's text form
// read as a decimal integer, else (or when absent) `collected`.
qint64 totalOf(const OrderedJson* total, qint64 collected);

// The preferences entry that remembers the folder of the last export.
inline const QString kFolderKey = QStringLiteral("export_folder");
// Where the save dialog opens: the folder of the last export while it exists, else the user's
// documents folder (else home); never the folder the console was started in, where a file of
// customers' numbers would land unnoticed.
QString startFolder();
// Remembers the folder of a file just written, for the next export.
void rememberFolder(const QString& savedPath);

// Runs the whole export for `page` (snack bars on it, nothing once it is gone). The future ends when
// the export has: the page clears its busy state then. `retry` is the page's own export action.
QFuture<void> run(QWidget* page, ListExportPlan plan, std::function<void()> retry);

} // namespace ListExport

// One export at a time for a page, shown on its export button: busy (a spinner, no taps) while it
// runs. The plan is taken when an export starts; "Retry" starts another.
class ListExporter : public QObject {
    Q_OBJECT
public:
    ListExporter(QWidget* page, CircleIconButton* button, std::function<ListExportPlan()> plan);
    bool running() const { return m_running; }
    // Starts an export unless one runs.
    void start();

signals:
    void ended();

private:
    QWidget* m_page;
    CircleIconButton* m_button;
    std::function<ListExportPlan()> m_plan;
    bool m_running = false;
};
