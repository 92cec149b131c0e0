// A reply decoded with its long list taken element by element: whenever the body reads, the reply map
// and the elements are those of the whole-document decode; one that does not read gives its readable
// elements where the list's frame holds, and is unreadable otherwise; a reader that was given elements
// of a body that turned out not to be JSON is told to start over.
#include "api/api_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Collects what a ListReader is given, so that a test can compare it afterwards. A restart counts
// itself and drops the elements gathered so far, because they came from a body that turned out not
// to be readable.
struct Taken {
    QList<QJsonValue> elements;
    int restarts = 0;
    // The two functions hold a pointer to this object, so it must stay in place until the decoding
    // is done.
    ListReader reader()
    {
        return {[this] {
                    ++restarts;
                    elements.clear();
                },
                [this](const QJsonValue& v) { elements << v; }};
    }
};

// A reply that arrived with status 200, so that only the body and the content type decide how it
// is read.
HttpResponse response(const QByteArray& body, const QByteArray& type = "application/json; charset=utf-8")
{
    HttpResponse r;
    r.received = true;
    r.status = 200;
    r.headers = {{"Content-Type", type}};
    r.body = body;
    return r;
}

// Parses a JSON array in one go, as the reference for elements that were taken one at a time.
QList<QJsonValue> parsedList(const char* json)
{
    QList<QJsonValue> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) out << v;
    return out;
}

TEST(ListedReply, GivesWhatTheWholeDocumentGivesWheneverItReads)
{
    // The message text holds brackets, braces, an escaped quote and an escaped backslash. A scan
    // that counted them as structure would end the element too early.
    const QByteArray row = R"({"customerPhone":"+971 50","lastMessage":"a [b] {c} \"d\" \\ e","unreadCount":2})";
    QByteArray deep = "1";
    // Wraps the number 1 in 80 arrays. That depth still reads as a whole document, so it must read
    // as an element and beside the list too.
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
        {"nesting deeper than a page needs", "{\"data\":[" + deep + "],\"total\":" + deep + "}"},
        {"another charset", "{\"data\":[\"caf\xe9\"]}", "application/json; charset=ISO-8859-1"},
        {"a list as the body", R"([{"data":[1]}])"},
    };
    for (const Case& c : cases) {
        // The reference takes the longer way: decode the whole document, then let takeList pass
        // the list to the reader. The map is compared only after that step, as takeList leaves it.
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

// A body that does not read as a whole: where its list and its other keys read element by element,
// each unreadable element is given as undefined in its place; otherwise the map says it cannot be read.
TEST(ListedReply, AnUnreadableBodyGivesItsReadableElementsOrNothing)
{
    // An undefined value cannot come from JSON, so a skipped element is not confused with a null
    // that was really sent. It also keeps the later elements at their positions.
    const QJsonValue skipped(QJsonValue::Undefined);
    // Far deeper than Qt's JSON parser accepts, unlike the 80 levels above. The brackets still
    // balance, so the end of the element can be found and the next one read.
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QList<QJsonValue>> elements;  // nothing: the map is unreadable
        QByteArray type = "application/json; charset=utf-8";
    };
    // Where the fault lies decides the result. The number 1e400 is too large for a double: inside
    // an element it costs only that element, but as "total" it makes the map unreadable. {"c":} is
    // skipped because its braces balance, while [{"a":[1}] loses the frame of the list. The byte
    // \xc3 must be followed by a continuation byte, which \x28 is not.
    const QList<Case> cases{
        {"a number out of range in one element", R"({"data":[{"a":1},{"n":1e400},{"b":2}],"total":3})",
         QList<QJsonValue>{QJsonObject{{"a", 1}}, skipped, QJsonObject{{"b", 2}}}},
        {"a number too small in a bare element", R"({"data":[1e-400,2]})", QList<QJsonValue>{skipped, 2}},
        {"bytes that are not UTF-8 in one element", "{\"data\":[{\"a\":\"ok\"},{\"a\":\"\xc3\x28\"}]}",
         QList<QJsonValue>{QJsonObject{{"a", "ok"}}, skipped}},
        {"an element nested 200,000 deep", "{\"data\":[" + deep + ",{\"a\":1}]}",
         QList<QJsonValue>{skipped, QJsonObject{{"a", 1}}}},
        {"a lone continuation byte before a bracket in a string", "{\"data\":[1,{\"a\":[2]},\"x\x9b]\"],\"total\":3}",
         QList<QJsonValue>{1, QJsonObject{{"a", QJsonArray{2}}}, skipped}},
        {"an element that is not JSON", R"({"data":[{"a":1},{"b":2},{"c":}]})",
         QList<QJsonValue>{QJsonObject{{"a", 1}}, QJsonObject{{"b", 2}}, skipped}},
        {"a number out of range beside the list", R"({"data":[{"a":1}],"total":1e400})", std::nullopt},
        {"bytes that are not UTF-8 beside the list", "{\"data\":[1],\"name\":\"\xff\"}", std::nullopt},
        {"nesting 200,000 deep beside the list", "{\"data\":[1],\"total\":" + deep + "}", std::nullopt},
        {"a broken value after the list", R"({"data":[{"a":1}],"total":})", std::nullopt},
        {"brackets that do not match", R"({"data":[{"a":[1}],"total":1})", std::nullopt},
        {"a truncated document", R"({"data":[{"a":1},{"b")", std::nullopt},
        {"an unclosed string", R"({"data":["abc]})", std::nullopt},
        {"no comma between elements", R"({"data":[1 2]})", std::nullopt},
        {"a trailing comma", R"({"data":[1,2,]})", std::nullopt},
        {"garbage after the object", R"({"data":[1]} x)", std::nullopt},
        {"two objects", R"({"data":[1]}{"data":[2]})", std::nullopt},
        {"another charset that does not decode", "{\"data\":[1]}", std::nullopt, "application/json; charset=x-none"},
        {"not JSON", "<html>data</html>", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // Makes sure that the case belongs here: a body that the whole decode can read would be
        // one for the test above.
        ASSERT_FALSE(Reply::readable(ApiTransport::_decodeResponse(response(c.body, c.type)))) << c.name;
        Taken listed;
        ListShape shape = ListShape::Absent;
        const ReplyMap map = ApiTransport::decodeListed(response(c.body, c.type), u"data", listed.reader(), &shape);
        // The status was 200, so ok holds for each case, readable or not. It is loaded that tells
        // the two outcomes apart.
        EXPECT_TRUE(Reply::ok(map)) << c.name;
        if (c.elements) {
            EXPECT_TRUE(Reply::loaded(map)) << c.name;
            EXPECT_EQ(shape, ListShape::List) << c.name;
            EXPECT_EQ(listed.elements, *c.elements) << c.name;
        } else {
            EXPECT_FALSE(Reply::loaded(map)) << c.name;
            EXPECT_EQ(shape, ListShape::Absent) << c.name;
            EXPECT_TRUE(listed.elements.isEmpty()) << c.name;
        }
    }
}

TEST(ListedReply, AReaderHearsOfAStartOverOnlyAfterItWasGivenElements)
{
    // The comma between the second and third element is missing, so the fault shows only after
    // elements have been handed out. The reader must hear of it exactly once.
    Taken broken;
    // Starts as List, so that the Absent expected below must have been written by the call.
    ListShape shape = ListShape::List;
    const ReplyMap map =
        ApiTransport::decodeListed(response(R"({"data":[{"a":1},{"b":2} {"c":3}]})"), u"data", broken.reader(), &shape);
    EXPECT_EQ(broken.restarts, 1);
    EXPECT_TRUE(broken.elements.isEmpty());
    EXPECT_EQ(shape, ListShape::Absent);
    // Only the status keys and the unreadable mark remain; nothing from the part that was read
    // stays in the map.
    EXPECT_EQ(map, (ReplyMap{{"_ok", true}, {"_status", 200}, {"_unreadable", true}}));

    Taken plain;
    ApiTransport::decodeListed(response(R"({"data":[{"a":1},{"b":2}],"total":2})"), u"data", plain.reader(), &shape);
    EXPECT_EQ(plain.restarts, 0);
    EXPECT_EQ(plain.elements, parsedList(R"([{"a":1},{"b":2}])"));
    EXPECT_EQ(shape, ListShape::List);
}

} // namespace
