// Fuzzes the campaign reader the campaigns page uses: the list reply's "campaigns" (objects only,
// as the page takes them) and one object, with every derived text the card shows; and the page's
// reader of the body (unreadable is never empty).
#include "model/campaign.h"

#include "fuzz_support.h"
#include "page_readers.h"

#include <QJsonArray>

namespace {
void read(const QJsonObject& map)
{
    const Campaign c = Campaign::fromMap(map);
    fuzz::use(c);
    (void)c.statusLabel();
    (void)c.actions();
    (void)c.statusDetail();
    (void)c.progressLine();
    (void)Campaign::pauseCopy(c.pauseReason);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::checkPage<Campaign>(data, size);
    const auto doc = fuzz::json(data, size);
    if (!doc || !doc->isObject()) return 0;
    const QJsonObject reply = doc->object();
    read(reply);
    for (const QJsonValue& element : reply.value(u"campaigns").toArray())
        if (element.isObject()) read(element.toObject());
    return 0;
}
