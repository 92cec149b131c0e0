// The two readers of a refusal's text: the older one falls back to "error", the business tools'
// one reads "message" only.
#include "api/api_transport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

TEST(ReplyReaders, MessageOnlyNeverReadsError)
{
    const struct {
        const char* body;
        const char* message;
        const char* messageOnly;
    } cases[] = {
        {R"({"message":"Name taken","error":"E_DUP"})", "Name taken", "Name taken"},
        {R"({"error":"E_DUP"})", "E_DUP", "fallback"},
        {R"({"message":"","error":"E_DUP"})", "E_DUP", "fallback"},
        {R"({"message":42})", "fallback", "fallback"},
        {R"({"message":null})", "fallback", "fallback"},
        {R"({})", "fallback", "fallback"},
    };
    for (const auto& c : cases) {
        const ReplyMap map = QJsonDocument::fromJson(c.body).object();
        EXPECT_EQ(Reply::message(map, QStringLiteral("fallback")), QString::fromUtf8(c.message)) << c.body;
        EXPECT_EQ(Reply::messageOnly(map, QStringLiteral("fallback")), QString::fromUtf8(c.messageOnly)) << c.body;
    }
    EXPECT_EQ(Reply::messageOnly(ApiTransport::_networkError(), {}), ApiTransport::kNetworkErrorMessage);
}

} // namespace
