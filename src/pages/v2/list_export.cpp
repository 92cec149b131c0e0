/*
 * Exports a paged server list to a CSV file. ListExporter reacts to the page's button and calls
 * run(), which asks for the file's place, reads the login, gathers the pages one after another and
 * writes the table. The gathering state is shared by the callbacks of successive requests and ends
 * in one Gathered value, holding either the records or an error. The future of run() is what frees
 * the button again, so a path that ends the export has to resolve it.
 */
#include "pages/v2/list_export.h"

#include "model/strict_read.h"
#include "platform/future_utils.h"
#include "platform/pickers.h"
#include "platform/preferences.h"
#include "utils/csv.h"
#include "widgets/cc_snack.h"
#include "widgets/circle_icon_button.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <memory>

namespace ListExport {

qint64 totalOf(const OrderedJson* total, qint64 collected)
{
    // A missing or unreadable total falls back to the number collected, which makes nextPage()
    // stop after the current page: with 100 records and no total, 100 >= 100 ends the gathering.
    if (!total) return collected;
    return StrictRead::decimalInteger(total->textForm()).value_or(collected);
}

namespace {

// Each request's callback holds a shared pointer to this, which keeps it alive between pages.
// `page` is the number last asked for.
struct Gathering {
    QPointer<QObject> context;
    LoginRecord login;
    ListExportPlan plan;
    QList<OrderedJson> records;
    int page = 0;
    cc::Deferred<Gathered> done;

    // Records from earlier pages are dropped, so a failure midway never yields a partial list.
    void fail(const QString& error) { done.resolve({{}, error}); }
};

void nextPage(const std::shared_ptr<Gathering>& g)
{
    if (!g->context) return;  // the page is gone: nothing more is asked
    // The counter starts at 0, so the first request asks for page 1.
    const int page = ++g->page;
    const QueryItems extra = g->plan.query;
    // The instance and token come from the login handed to this function, not from g->login, so
    // the query follows whichever login the request is made with.
    auto query = [page, extra](const LoginRecord& login) {
        QueryItems items{{QStringLiteral("page"), QString::number(page)},
                         {QStringLiteral("pageSize"), QString::number(kPageSize)},
                         {QStringLiteral("instanceId"), login.instanceId},
                         {QStringLiteral("tokenId"), login.tokenId}};
        return items + extra;
    };
    cc::whenDone(DirectRequest::get(g->login, g->plan.path, query), g->context.data(), [g](QFuture<DirectReply> f) {
        const DirectReply reply = f.result();
        if (!reply.response) return g->fail(reply.problem);
        if (reply.response->status != 200)
            return g->fail(QStringLiteral("server returned %1").arg(reply.response->status));
        const auto body = OrderedJson::parse(reply.response->body);
        if (!body) return g->fail(QStringLiteral("the reply is not JSON"));
        const OrderedJson* data = body->find(u"data");
        qsizetype onPage = 0;
        // A missing or null "data" counts as an empty page and ends the gathering normally; a
        // value of another kind is an error.
        if (data && !data->isNull()) {
            const OrderedJson::Array* elements = data->asArray();
            if (!elements) return g->fail(QStringLiteral("“data” is not a list"));
            // Counts every element, including those that are not objects and are not kept. A page
            // made up of such elements is therefore not mistaken for the end of the list.
            onPage = qsizetype(elements->size());
            for (const OrderedJson& element : *elements)
                if (element.isObject()) g->records.append(element);
        }
        const qint64 total = totalOf(body->find(u"total"), g->records.size());
        if (onPage == 0 || g->records.size() >= total || g->page >= g->plan.pageCap) {
            // With a total of 250, 100 records a page and a pageCap of 2, page 2 ends the
            // gathering at 200 records and the result is capped. An empty page ends it too, but is
            // not reported as capped even when fewer records than the total came in.
            const bool capped = onPage > 0 && g->records.size() < total;
            g->done.resolve({g->records, QString(), total, capped});
            return;
        }
        // The next page is asked for only after this one has been added, so the records keep the
        // server's order.
        nextPage(g);
    });
}

} // namespace

QString exportedText(const Gathered& gathered, const QString& rowsWord)
{
    // A fixed locale groups the digits the same way on any system. rowsWord has to bring its own
    // leading space: 1000 of 2500 with " rows" reads "Exported the first 1,000 of 2,500 rows".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString shown = english.toString(qint64(gathered.records.size()));
    if (!gathered.capped) return QStringLiteral("Exported ") + shown + rowsWord;
    return QStringLiteral("Exported the first ") + shown + QStringLiteral(" of ") + english.toString(gathered.total) + rowsWord;
}

QString startFolder()
{
    // The remembered folder may have been removed or been on a drive that is gone, so it is used
    // only if it still exists. The documents folder and then the home folder follow.
    if (const auto remembered = Preferences::instance().stringValue(kFolderKey);
        remembered && !remembered->isEmpty() && QFileInfo(*remembered).isDir())
        return *remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void rememberFolder(const QString& savedPath)
{
    // absolutePath() leaves out the file name: "/data/out/list.csv" is remembered as "/data/out".
    Preferences::instance().setValue(kFolderKey, QFileInfo(savedPath).absolutePath());
}

QFuture<Gathered> gather(QObject* context, const LoginRecord& login, const ListExportPlan& plan)
{
    auto g = std::make_shared<Gathering>();
    g->context = context;
    g->login = login;
    g->plan = plan;
    nextPage(g);
    return g->done.future();
}

QFuture<void> run(QWidget* page, ListExportPlan plan, std::function<void()> retry)
{
    cc::Deferred<void> finished;
    QPointer<QWidget> guard(page);
    // `reason`: the system's own words for a file that could not be written ("No space left on
    // device"), which the operator must see to mend it; never a network error's text.
    auto fail = [guard, finished, plan, retry](const QString& error, const QString& reason = QString()) {
        qDebug().noquote() << QStringLiteral("[export] %1 export failed: %2").arg(plan.logName, error);
        // ListExporter ignores a start while one is running, so the export has to be over before
        // Retry can do anything.
        finished.resolve();
        SnackOptions options;
        options.action = SnackBarAction{QStringLiteral("Retry"), [guard, retry] {
                                            if (guard && retry) retry();
                                        }};
        const QString text = reason.isEmpty() ? plan.failureText : plan.failureText + QStringLiteral(": ") + reason;
        if (guard) ccSnack(guard, text, SnackTone::Error, options);
    };
    // The save dialog first, on the press itself: one that came up when the last page arrived,
    // seconds later, would take the keys the operator was typing meanwhile (an Enter would save
    // under the proposed name unseen). The pages are gathered once the place is known.
    const QString name = Csv::defaultFileName(plan.filePrefix);
    cc::whenDone(Pickers::instance().saveFile(name, {QStringLiteral("csv")}, startFolder()), page,
                 [=](QFuture<std::optional<QString>> sf) {
        const std::optional<QString> path = sf.result();
        // A cancelled dialog ends the export without a message and before anything is requested.
        if (!path || path->isEmpty()) return finished.resolve();
        cc::whenDone(SharedService::readLogin(), guard, [=](QFuture<LoginRead> f) {
            const LoginRead login = f.result();
            if (!login.record) return fail(login.problem);
            cc::whenDone(gather(guard, *login.record, plan), guard, [=](QFuture<Gathered> gf) {
                const Gathered gathered = gf.result();
                if (!gathered.error.isEmpty()) return fail(gathered.error);
                // An empty list writes no file and leaves the remembered folder unchanged.
                if (gathered.records.isEmpty()) {
                    finished.resolve();
                    ccSnack(guard, plan.emptyText, SnackTone::Success);
                    return;
                }
                QString error;
                QString reason;
                if (!Csv::save(*path, Csv::encode(plan.table(gathered.records)), &error, &reason))
                    return fail(error, reason);
                // Reached only after the file was written, so a folder where saving failed is not
                // proposed next time.
                rememberFolder(*path);
                finished.resolve();
                // A cut file is no success to celebrate: the operator has to know it is partial.
                ccSnack(guard, exportedText(gathered, plan.rowsWord),
                        gathered.capped ? SnackTone::Neutral : SnackTone::Success);
            });
        });
    });
    return finished.future();
}

} // namespace ListExport

// The page is the parent, so the exporter goes when the page does. `plan` is a function and not a
// value: it is called at each start and gives the plan for that moment.
ListExporter::ListExporter(QWidget* page, CircleIconButton* button, std::function<ListExportPlan()> plan)
    : QObject(page), m_page(page), m_button(button), m_plan(std::move(plan))
{
    connect(button, &QAbstractButton::clicked, this, &ListExporter::start);
}

void ListExporter::start()
{
    if (m_running) return;
    m_running = true;
    m_button->setBusy(true);
    // Retry comes back through start(), so it builds a new plan and asks for the file again.
    // Success, failure and cancelling all arrive in this one callback, which makes the button
    // usable again.
    cc::whenDone(ListExport::run(m_page, m_plan(), [this] { start(); }), this, [this](QFuture<void>) {
        m_running = false;
        m_button->setBusy(false);
        emit ended();
    });
}
