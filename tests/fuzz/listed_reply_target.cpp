// Fuzzes the decode of a reply whose long list is read element by element (a page of conversations):
// for any body it must give the reply map and the elements that the whole-document decode gives.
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
    fuzz::expect(map == expected);
    fuzz::expect(shape == expectedShape);
    fuzz::expect(listed == whole);
    return 0;
}
