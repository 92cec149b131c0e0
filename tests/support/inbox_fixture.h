/*
 * The constructor builds an InboxProvider whose page requests are taken by a lambda that logs each
 * one in pageCalls and answers from the pages table. Avatars get a fixed failure, and the other
 * backend calls stay as apiService() supplies them. Tests fill the table through setPage() with
 * rows from waRow(), igRow() or manyRows(), then drive inbox. The lambdas capture this and read
 * the fields when called, so changes to holdPages, pages or deleteResponse apply to the next
 * request.
 */
#pragma once
// An inbox state for screen tests: pages of conversations come from tables the test fills (answered
// at once, or held until the test releases them), deletes go through the real client to a recording
// server, and the test signs in with fake stores.
#include "api/api_service.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

struct InboxFixture {
    struct PageCall {
        QString filter;
        int page = 0;
        cc::Deferred<ReplyMap> reply;
    };

    ScopedFakeStores stores;
    RecordingHttpServer server;
    QHash<QPair<QString, int>, ReplyMap> pages;
    QList<PageCall> pageCalls;
    bool holdPages = false;  // page requests wait for release()
    // Declared after server, pages and pageCalls, so it is destroyed before them.
    std::unique_ptr<InboxProvider> inbox;
    CannedResponse deleteResponse = CannedResponse::json(200, "{}");

    InboxFixture()
    {
        // The API base and the sign-in are set before the provider is built, so that it starts out
        // against the local server with a session.
        server.useAsApiBase();
        stores.signIn();
        server.setHandler([this](const RecordedRequest& r) {
            if (r.method == "DELETE") return deleteResponse;
            return CannedResponse::json(200, "{}");
        });
        InboxProvider::Backend backend = InboxProvider::Backend::apiService();
        backend.getConversations = [this](const QString& filter, int page) {
            PageCall call{filter, page, {}};
            // The list gets a copy of the call and release() resolves that copy, while the
            // caller's future comes from the local one. This relies on copies of a Deferred
            // sharing one result.
            pageCalls.append(call);
            if (!holdPages) call.reply.resolve(pageFor(filter, page));
            return call.reply.future();
        };
        backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
        inbox = std::make_unique<InboxProvider>(backend);
    }

    ReplyMap pageFor(const QString& filter, int page) const
    {
        // A page the test never set is a successful empty page with total 0, not an error.
        return pages.value({filter, page}, ReplyMap{{"_ok", true}, {"_status", 200}, {"total", 0}, {"data", QJsonArray{}}});
    }
    // Answers the held page requests in order.
    void release()
    {
        // The reply is looked up now, so a setPage() made while the request was held still counts.
        // holdPages stays set, so later requests are held too.
        for (PageCall& c : pageCalls) c.reply.resolve(pageFor(c.filter, c.page));
    }

    static QJsonObject waRow(const QString& phone, const QString& name, QJsonObject extra = {})
    {
        extra.insert("customerPhone", phone);
        extra.insert("customerName", name);
        // A lastMessage in extra is kept, while phone and name overwrite what extra holds.
        if (!extra.contains("lastMessage")) extra.insert("lastMessage", "Hello from " + name);
        return extra;
    }
    static QJsonObject igRow(const QString& id, const QString& handle, QJsonObject extra = {})
    {
        extra.insert("channel", "instagram");
        extra.insert("conversationId", id);
        extra.insert("participantHandle", handle);
        return extra;
    }
    // `count` WhatsApp rows "Customer 0".. with phones +97150000000<i>.
    static QJsonArray manyRows(int count, int from = 0)
    {
        QJsonArray rows;
        // The number is padded to eight digits: 12 gives +971500000012 and "Customer 12". A second
        // page without repeats is manyRows(20, 20), which runs from 20 to 39.
        for (int i = from; i < from + count; ++i)
            rows << waRow(QStringLiteral("+9715%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("Customer %1").arg(i));
        return rows;
    }
    void setPage(const QString& filter, int page, const QJsonArray& rows, int total,
                 const QJsonObject& ai = QJsonObject())
    {
        // total is independent of the number of rows, so a first page can announce more than it
        // carries.
        ReplyMap reply{{"_ok", true}, {"_status", 200}, {"total", total}, {"data", rows}};
        if (!ai.isEmpty()) reply.insert("ai", ai);
        pages[{filter, page}] = reply;
    }
    int deleteRequests() const
    {
        int n = 0;
        for (const auto& r : server.requests) n += r.method == "DELETE";
        return n;
    }
};
