#pragma once
// The page readers of the record kinds that a page shows as a list, each from a reply's body as the
// page takes it, and the check every one of them must pass: a body that does not decode never gives
// an empty success, and neither does a list that holds elements.
#include "api/api_transport.h"
#include "fuzz_support.h"
#include "model/campaign.h"
#include "model/contact_group.h"
#include "model/contacts_model.h"
#include "model/conversation.h"
#include "model/conversation_thread.h"
#include "model/knowledge_item_model.h"
#include "model/report_model.h"
#include "model/schedule_model.h"
#include "pages/v2/campaigns_page.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/conversation_controller.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "platform/future_utils.h"
#include "provider/inbox_provider.h"

#include <QJsonArray>

namespace fuzz {

// The rows a page took from a body, or nothing when it failed the load. No reader for a kind that
// no page lists.
template <class Record>
struct PageReader {};

template <class Row>
std::optional<qsizetype> rowsOf(const PageReply<Row>& page)
{
    return page.ok ? std::optional<qsizetype>(page.rows.size()) : std::nullopt;
}

template <>
struct PageReader<Conversation> {
    static constexpr QStringView key = u"data";
    // The inbox itself, its rows read as the API layer decodes them.
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        ensureApp();
        InboxProvider::Backend backend;
        backend.getConversationRows = [response](const QString&, int, const ListReader& reader) {
            ListedReply reply;
            reply.map = ApiTransport::decodeListed(response, u"data", reader, &reply.shape);
            return cc::readyFuture(reply);
        };
        backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ApiTransport::_networkError()); };
        backend.deleteConversation = backend.igDeleteConversation = [](const QString&) {
            return cc::readyFuture(ApiTransport::_networkError());
        };
        InboxProvider inbox(backend);
        inbox.refresh();
        if (inbox.loadFailed() || inbox.loading()) return std::nullopt;
        return inbox.count();
    }
};

template <>
struct PageReader<ConversationThread> {
    static constexpr QStringView key = u"data";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        const auto thread = ConversationController::readThread(ApiTransport::_decodeResponse(response));
        return thread ? std::optional<qsizetype>(thread->messages.size()) : std::nullopt;
    }
};

template <>
struct PageReader<ContactGroup> {
    static constexpr QStringView key = u"data";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        return rowsOf(ContactGroupsPage::readPage(ApiTransport::_decodeResponse(response)));
    }
};

template <>
struct PageReader<KnowledgeItem> {
    static constexpr QStringView key = u"items";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        return rowsOf(KnowledgeTypeListPage::readPage(ApiTransport::_decodeResponse(response), 0));
    }
};

template <>
struct PageReader<Campaign> {
    static constexpr QStringView key = u"campaigns";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        const auto campaigns = CampaignsPage::readCampaigns(ApiTransport::_decodeResponse(response));
        return campaigns ? std::optional<qsizetype>(campaigns->size()) : std::nullopt;
    }
};

template <>
struct PageReader<ReportRecords::ReportModel> {
    static constexpr QStringView key = u"data";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        return rowsOf(MessageReportPageList::readPage(DirectReply{response, {}}));
    }
};

template <>
struct PageReader<ContactRecords::DataModel> {
    static constexpr QStringView key = u"data";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        return rowsOf(ContactsListPage::readPage(DirectReply{response, {}}));
    }
};

template <>
struct PageReader<ScheduleMessageModel> {
    static constexpr QStringView key = u"data";
    static std::optional<qsizetype> rows(const HttpResponse& response)
    {
        QString problem;
        const auto page = ScheduleMessagesListScreenPage::readPage(response, &problem);
        return page ? std::optional<qsizetype>(page->data.size()) : std::nullopt;
    }
};

// An accepted reply with the input as its JSON body.
inline HttpResponse replyOf(const uint8_t* data, size_t size)
{
    HttpResponse response;
    response.received = true;
    response.status = 200;
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    return response;
}

// Reads the body with the kind's page reader, when a page lists the kind: unreadable is never empty.
template <class Record>
void checkPage(const uint8_t* data, size_t size)
{
    if constexpr (requires(const HttpResponse& r) { PageReader<Record>::rows(r); }) {
        const HttpResponse response = replyOf(data, size);
        const std::optional<qsizetype> rows = PageReader<Record>::rows(response);
        if (!rows || *rows > 0) return;
        // An empty success: only a body that decodes and whose list is empty, absent or null.
        const auto body = ApiTransport::parseBody(response);
        expect(body && body->isObject());
        const QJsonValue list = body->toObject().value(PageReader<Record>::key);
        expect(list.isUndefined() || list.isNull() || (list.isArray() && list.toArray().isEmpty()));
    }
}

} // namespace fuzz
