// A reply decoded with its long list taken element by element: whatever the body, the reply map and
// the elements are those of the whole-document decode, and a reader that was given elements of a
// body that turned out not to be JSON is told to start over.
#include "api/api_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

struct Taken {
    QList<QJsonValue> elements;
    int restarts = 0;
    ListReader reader()
    {
        return {[this] {
                    ++restarts;
                    elements.clear();
                },
                [this](const QJsonValue& v) { elements << v; }};
    }
};

HttpResponse response(const QByteArray& body, const QByteArray& type = "application/json; charset=utf-8")
{
    HttpResponse r;
    r.received = true;
    r.status = 200;
    r.headers = {{"Content-Type", type}};
    r.body = body;
    return r;
}

TEST(ListedReply, GivesWhatTheWholeDocumentGives)
{
    const QByteArray row = R"({"customerPhone":"+971 50","lastMessage":"a [b] {c} \"d\" \\ e","unreadCount":2})";
    QByteArray deep = "1";
    for (int i = 0; i < 80; ++i) deep = "[" + deep + "]";
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray type = "application/json; charset=utf-8";
    };
    const QList<Case> cases{
        {"a page", R"({"total":2,"data":[)" + row + "," + row + R"(],"ai":{"enabled":false}})"},
        {"white space everywhere", " \r\n{ \"data\" :\t[ " + row + " ,\n" + row + " ] , \"total\" : 2 }\n "},
        {"an empty list", R"({"data":[ ],"total":0})"},
        {"elements of every kind", R"({"data":[{},[1,{"a":2}],"text",-1.5e3,true,false,null]})"},
        {"no list", R"({"total":3})"},
        {"a null list", R"({"data":null,"total":3})"},
        {"a text in its place", R"({"data":"rows","total":3})"},
        {"an object in its place", R"({"data":{"0":1}})"},
        {"the key twice", R"({"data":[1],"data":[2,3]})"},
        {"the key spelled with an escape", R"({"d\u0061ta":[1,2]})"},
        {"a byte-order mark", "\xef\xbb\xbf{\"data\":[1]}"},
        {"garbage after the object", R"({"data":[1]} x)"},
        {"two objects", R"({"data":[1]}{"data":[2]})"},
        {"no comma between elements", R"({"data":[1 2]})"},
        {"a trailing comma", R"({"data":[1,2,]})"},
        {"a broken element after good ones", R"({"data":[{"a":1},{"b":2},{"c":}]})"},
        {"a broken value after the list", R"({"data":[{"a":1}],"total":})"},
        {"bad UTF-8 in an element", "{\"data\":[{\"a\":\"ok\"},{\"a\":\"\xc3\x28\"}]}"},
        {"an unclosed string", R"({"data":["abc]})"},
        {"a lone continuation byte before a bracket in a string", "{\"data\":[1,{\"a\":[2]},\"x\x9b]\"],\"total\":3}"},
        {"nesting deeper than the reader follows", "{\"data\":[" + deep + "]}"},
        {"another charset", "{\"data\":[\"caf\xe9\"]}", "application/json; charset=ISO-8859-1"},
        {"a list as the body", R"([{"data":[1]}])"},
        {"not JSON", "<html>data</html>"},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        ReplyMap expected = ApiTransport::_decodeResponse(response(c.body, c.type));
        Taken whole;
        const ListShape expectedShape = ApiTransport::takeList(expected, u"data", whole.reader());

        Taken listed;
        ListShape shape = ListShape::Absent;
        const ReplyMap map = ApiTransport::decodeListed(response(c.body, c.type), u"data", listed.reader(), &shape);
        EXPECT_EQ(map, expected) << c.name;
        EXPECT_EQ(shape, expectedShape) << c.name;
        EXPECT_EQ(listed.elements, whole.elements) << c.name;
    }
}

TEST(ListedReply, AReaderHearsOfAStartOverOnlyAfterItWasGivenElements)
{
    Taken broken;
    ListShape shape = ListShape::List;
    const ReplyMap map =
        ApiTransport::decodeListed(response(R"({"data":[{"a":1},{"b":2},{"c":}]})"), u"data", broken.reader(), &shape);
    EXPECT_EQ(broken.restarts, 1);
    EXPECT_TRUE(broken.elements.isEmpty());
    EXPECT_EQ(shape, ListShape::Absent);
    EXPECT_EQ(map, (ReplyMap{{"_ok", true}, {"_status", 200}}));

    Taken plain;
    ApiTransport::decodeListed(response(R"({"data":[{"a":1},{"b":2}],"total":2})"), u"data", plain.reader(), &shape);
    EXPECT_EQ(plain.restarts, 0);
    EXPECT_EQ(plain.elements.size(), 2);
    EXPECT_EQ(shape, ListShape::List);
}

} // namespace
