// Reading JSON with the key order of the text (QJsonObject sorts keys) and the text form of values.
#include "platform/ordered_json.h"

#include <gtest/gtest.h>

namespace {

// Parses short JSON texts and checks key order, lookup, refusal of malformed input and the text
// each kind of value turns into. Nested objects keep their order too, both in keys() and when
// written back by toJson().
TEST(OrderedJsonParse, ObjectsKeepTheKeyOrderOfTheText)
{
    const auto parsed = OrderedJson::parse(R"({"to":"+1","status":"SENT","id":7,"nested":{"z":1,"a":2},"to2":null})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->keys(), (QStringList{"to", "status", "id", "nested", "to2"}));
    ASSERT_TRUE(parsed->find(u"nested"));
    EXPECT_EQ(parsed->find(u"nested")->keys(), (QStringList{"z", "a"}));
    EXPECT_EQ(parsed->find(u"nested")->toJson(), R"({"z":1,"a":2})");
    EXPECT_EQ(parsed->find(u"missing"), nullptr);

    // A repeated key keeps its first place but takes its last value: "a" stays ahead of "b" and
    // reads 3.
    const auto repeated = OrderedJson::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(repeated->find(u"a")->textForm(), "3");

    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nan", "{'a':1}"})
        EXPECT_FALSE(OrderedJson::parse(bad)) << bad;
}

TEST(OrderedJsonParse, TextFormOfEachKind)
{
    // 9007199254740993 is 2^53 + 1, which a double would round to ...992, so it must be held as an
    // integer. 18446744073709551615 exceeds a signed 64-bit integer and comes out rounded, as
    // 2^64.
    const auto parsed = OrderedJson::parse(
        R"([9007199254740993, 18446744073709551615, -12, 2.5, 1e2, 0.1, true, false, null, "x,\"y\"", [1,"a"], {"k":"v"}])");
    ASSERT_TRUE(parsed && parsed->asArray());
    QStringList texts;
    for (const OrderedJson& v : *parsed->asArray()) texts << v.textForm();
    EXPECT_EQ(texts, (QStringList{"9007199254740993", "18446744073709551616", "-12", "2.5", "100", "0.1", "true", "false",
                                  "", "x,\"y\"", R"([1,"a"])", R"({"k":"v"})"}));
}

} // namespace
