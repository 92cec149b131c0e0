// Fuzzes the decode of a reply whose long list is read element by element (a page of conversations):
// for a body that reads as a whole it must give the reply map and the elements that the
// whole-document decode gives; for one that does not, either the unreadable map or a list of at
// least one element, never an empty success.
#include "api/api_transport.h"
#include "fuzz_support.h"

#include <QJsonValue>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpResponse response;
    response.received = true;
    response.status = 200;
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));

    QList<QJsonValue> whole, listed;
    ReplyMap expected = ApiTransport::_decodeResponse(response);
    const ListShape expectedShape =
        ApiTransport::takeList(expected, u"data", {[&] { whole.clear(); }, [&](const QJsonValue& v) { whole << v; }});
    ListShape shape = ListShape::Absent;
    const ReplyMap map = ApiTransport::decodeListed(
        response, u"data", {[&] { listed.clear(); }, [&](const QJsonValue& v) { listed << v; }}, &shape);
    if (Reply::readable(expected)) {
        fuzz::expect(map == expected);
        fuzz::expect(shape == expectedShape);
        fuzz::expect(listed == whole);
    } else if (Reply::readable(map)) {
        fuzz::expect(shape == ListShape::List);
        fuzz::expect(!listed.isEmpty());
    } else {
        fuzz::expect(map == expected);
        fuzz::expect(listed.isEmpty());
    }
    return 0;
}
