// Fuzzes the reader of one backend record kind (CC_FUZZ_RECORD, declared in CC_FUZZ_HEADER), in the
// three forms replies bring records: one object, a page whose "data" holds the rows, a bare list;
// and, for a kind that a page lists, that page's reader of the body (unreadable is never empty).
#include CC_FUZZ_HEADER

#include "fuzz_support.h"
#include "model/json_read.h"
#include "page_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Record = CC_FUZZ_RECORD;
    fuzz::checkPage<Record>(data, size);
    const auto doc = fuzz::json(data, size);
    if (!doc) return 0;
    if (doc->isArray()) {
        fuzz::use(JsonRead::readElements<Record>(doc->array()));
    } else if (doc->isObject()) {
        const QJsonObject map = doc->object();
        fuzz::use(Record::fromJson(map));
        fuzz::use(JsonRead::readRows<Record>(map.value(u"data")));
    }
    return 0;
}
