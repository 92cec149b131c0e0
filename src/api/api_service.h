#pragma once
// The console's one client of the backend's HTTP API: a class of static operations, one per
// endpoint, grouped by family. No operation throws; each turns every failure into its documented
// failure value (see docs/api.md for the whole table).
#include "api/ai_knowledge_endpoints.h"
#include "api/api_transport.h"
#include "api/broadcast_endpoints.h"
#include "api/bulk_schedule_endpoints.h"
#include "api/conversation_endpoints.h"
#include "api/session_endpoints.h"

class APIService : public ApiTransport,
                   public SessionEndpoints,
                   public ConversationEndpoints,
                   public AiKnowledgeEndpoints,
                   public BroadcastEndpoints,
                   public BulkScheduleEndpoints {
public:
    APIService() = delete;
};
