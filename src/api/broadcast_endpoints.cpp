/*
 * Turns each broadcast-list, campaign and reputation operation into one backend call through the
 * Endpoint helpers, which give the reply map. Fetching the contacts is the exception: it is a
 * chain of page requests, each started from the reply to the one before it. The chain's login,
 * rows, page number and latest total sit in one shared state object that every reply handler
 * holds, and its end resolves the future the caller already has. Rows must be appended before the
 * total is read and compared, because the count of rows held stands in for a total that cannot be
 * read.
 */
#include "api/broadcast_endpoints.h"

#include "api/endpoint_calls.h"
#include "platform/future_utils.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
const QString kGroups = QStringLiteral("contact-groups");
const QString kMembers = QStringLiteral("members");
const QString kCampaigns = QStringLiteral("campaigns");
// The spacing between the messages to a list's members; the backend paces them.
const QueryItems kListInterval{{QStringLiteral("interval"), QStringLiteral("10")}};

// Both keys go in even when their text is empty, so an update with an empty description sends that
// empty text rather than leaving the key out.
OrderedJson nameAndDescription(const QString& name, const QString& description)
{
    return OrderedJson::object().insert(QStringLiteral("name"), name).insert(QStringLiteral("description"), description);
}

// A page's "total": an integer as it is; anything else read from its text, else the rows held.
qint64 totalOf(const QJsonValue& value, qint64 held)
{
    // Whole numbers below 9.0e15 in size convert to qint64 exactly; the bound also keeps the cast
    // in range. So 120 gives 120, while 120.5 gives the rows held, which makes the caller stop
    // after this page.
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return qint64(d);
        return held;
    }
    // Surrounding spaces are allowed: " 120 " gives 120. Text such as "12a" fails the conversion
    // and falls through to the rows held.
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return held;
}

// State of one contacts fetch, kept alive between pages by the shared pointer in the reply
// handler. The login is copied once, so all pages use the same credentials. Each path through a
// page either resolves done and returns, or asks for the next page; a new path must keep to that,
// or the caller waits forever or gets two results.
struct ContactsFetch {
    LoginRecord login;
    QJsonArray rows;
    int page;
    cc::Deferred<RowsResult> done;
    qint64 total = 0;  // the latest page's count of all rows

    // Used when the backend refuses a page: rows from earlier pages still count, and a refusal of
    // the very first page gives Nothing instead of an empty list.
    void finishWithRows() const { done.resolve(rows.isEmpty() ? RowsResult::nothing() : RowsResult::ofRows(rows)); }
};

void fetchContactsPage(const std::shared_ptr<ContactsFetch>& fetch)
{
    const qsizetype held = fetch->rows.size();
    // A fetch comes here with the target reached only when the last total was larger than the rows
    // held, since the check after each page ends a complete one first. With 2000 rows, a total of
    // 2000 ends there uncapped, while 3500 ends here with cappedTotal 3500.
    if (held >= BroadcastEndpoints::kContactsTarget) {
        // Stopped at the cap with more on the server: the lists that show these rows say so.
        RowsResult capped = RowsResult::ofRows(fetch->rows);
        capped.cappedTotal = fetch->total;
        fetch->done.resolve(capped);
        return;
    }
    // Asks for no more than is still wanted, within 1 to 100. With full pages, 1900 rows held
    // leaves 100 to ask for, and page 20 reaches the target.
    const qsizetype pageSize = std::clamp<qsizetype>(BroadcastEndpoints::kContactsTarget - held, 1,
                                                     BroadcastEndpoints::kContactsMaxPage);
    const auto req = Endpoint::jsonHeaderGet(ApiTransport::apiUrl({QStringLiteral("all-contacts")},
                                                                  {{QStringLiteral("pageSize"), QString::number(pageSize)},
                                                                   {QStringLiteral("page"), QString::number(fetch->page)},
                                                                   {QStringLiteral("instanceId"), fetch->login.instanceId},
                                                                   {QStringLiteral("tokenId"), fetch->login.tokenId},
                                                                   {QStringLiteral("priority"), QStringLiteral("10")}}));
    if (!req) {
        fetch->done.resolve(RowsResult::failed());
        return;
    }
    cc::onResult(ApiTransport::sendPlain(*req), [fetch](SendOutcome sent) {
        const std::optional<HttpResponse>& r = sent.response;
        // Without a response the rows gathered so far are dropped, unlike a refusal: with 300 rows
        // held, a lost page 4 gives Failed, but a page 4 answered with status 500 gives the 300
        // rows.
        if (!r) {
            fetch->done.resolve(RowsResult::failed());
            return;
        }
        if (r->status != 200) {
            fetch->finishWithRows();
            return;
        }
        const auto body = ApiTransport::parseBody(*r);
        if (!body || !body->isObject()) {
            fetch->done.resolve(RowsResult::failed());
            return;
        }
        const QJsonObject obj = body->toObject();
        const QJsonValue data = obj.value(u"data");
        if (!data.isArray() && !data.isUndefined() && !data.isNull()) {
            // Rows of a kind no page gives: the list cannot be read.
            fetch->done.resolve(RowsResult::failed());
            return;
        }
        // A missing or null "data" passed the check above and counts as an empty array here. An
        // empty later page also ends the fetch, even when the total promised more, so the chain
        // cannot go on asking for pages without rows.
        if (data.toArray().isEmpty()) {
            // The first page without rows is an empty list, not a refusal.
            fetch->done.resolve(RowsResult::ofRows(fetch->rows));
            return;
        }
        for (const QJsonValue& row : data.toArray()) fetch->rows.append(row);
        // Read after the append, so that an unreadable total equals the rows now held and the
        // comparison below ends the fetch.
        fetch->total = totalOf(obj.value(u"total"), fetch->rows.size());
        ++fetch->page;
        if (fetch->rows.size() >= fetch->total) {
            fetch->done.resolve(RowsResult::ofRows(fetch->rows));
            return;
        }
        fetchContactsPage(fetch);
    });
}
} // namespace

QFuture<ReplyMap> BroadcastEndpoints::listContactGroups(int page)
{
    return Endpoint::get({kGroups}, {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("pageSize"), QStringLiteral("50")}});
}

QFuture<ReplyMap> BroadcastEndpoints::getContactGroup(const QString& id) { return Endpoint::get({kGroups, id}); }

QFuture<ReplyMap> BroadcastEndpoints::createContactGroup(const QString& name, const QString& description,
                                                         const std::optional<QString>& numbers)
{
    OrderedJson body = nameAndDescription(name, description);
    // An absent value leaves the key out; an empty text is still sent.
    if (numbers) body.insert(QStringLiteral("numbers"), *numbers);
    return Endpoint::json("POST", {kGroups}, body);
}

QFuture<ReplyMap> BroadcastEndpoints::updateContactGroup(const QString& id, const QString& name, const QString& description)
{
    return Endpoint::json("PUT", {kGroups, id}, nameAndDescription(name, description));
}

QFuture<ReplyMap> BroadcastEndpoints::deleteContactGroup(const QString& id) { return Endpoint::bodiless("DELETE", {kGroups, id}); }

QFuture<ReplyMap> BroadcastEndpoints::addGroupMembers(const QString& id, const QString& numbers)
{
    return Endpoint::json("POST", {kGroups, id, kMembers}, OrderedJson::object().insert(QStringLiteral("numbers"), numbers));
}

QFuture<ReplyMap> BroadcastEndpoints::removeGroupMembers(const QString& id, const QStringList& phones)
{
    // The numbers go as a JSON array here, while adding members sends them as a single text. The
    // DELETE carries a body.
    return Endpoint::json("DELETE", {kGroups, id, kMembers}, OrderedJson::object().insert(QStringLiteral("numbers"), OrderedJson(phones)));
}

QFuture<ReplyMap> BroadcastEndpoints::sendToContactGroup(const QString& id, const QString& message)
{
    // The interval travels in the query, not in the JSON body.
    return Endpoint::json("POST", {kGroups, id, QStringLiteral("send")}, OrderedJson::object().insert(QStringLiteral("message"), message),
                          kListInterval);
}

QFuture<ReplyMap> BroadcastEndpoints::sendMediaToContactGroup(const QString& id, const QString& path, const QString& caption)
{
    return Endpoint::upload({kGroups, id, QStringLiteral("send-media")}, kListInterval, {{QStringLiteral("caption"), caption}},
                            QStringLiteral("file"), path);
}

QFuture<ReplyMap> BroadcastEndpoints::listCampaigns() { return Endpoint::get({kCampaigns}); }

QFuture<ReplyMap> BroadcastEndpoints::campaignAction(const QString& id, const QString& action)
{
    // The action becomes a path segment: only the three the backend serves are ever sent.
    static const QStringList actions{QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("cancel")};
    // The comparison is case-sensitive, so "Pause" is turned down too, with a future that is
    // already finished.
    if (!actions.contains(action)) return cc::readyFuture(ApiTransport::_networkError());
    return Endpoint::bodiless("POST", {kCampaigns, id, action});
}

QFuture<ReplyMap> BroadcastEndpoints::reputationBands(const QStringList& phones)
{
    // All the phones go in one request, however many there are; an empty list is still posted, as
    // an empty array.
    return Endpoint::json("POST", {QStringLiteral("contacts"), QStringLiteral("reputation")},
                          OrderedJson::object().insert(QStringLiteral("phones"), OrderedJson(phones)));
}

QFuture<RowsResult> BroadcastEndpoints::getContacts()
{
    // The future is returned before the login is known; the copies of d held by the callback and
    // the fetch state resolve it later. Pages count from 1.
    cc::Deferred<RowsResult> d;
    cc::onResult(SharedService::loginDetails(), [d](std::optional<LoginRecord> login) {
        if (!login) {
            d.resolve(RowsResult::failed());
            return;
        }
        fetchContactsPage(std::make_shared<ContactsFetch>(ContactsFetch{*login, {}, 1, d}));
    });
    return d.future();
}
