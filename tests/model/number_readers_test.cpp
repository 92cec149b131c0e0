// Numbers read from text or from any JSON value: only finite decimal numbers count, all else is 0.
#include "model/json_read.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Runs JsonRead's readers over tables of texts and JSON values and compares each result with a
// literal. realFromText() takes a bare text, while realOf() and integerOf() take any JSON value
// and answer 0 where they find no usable number. A text has to be a number as a whole: " 7 " gives
// 7 once its blanks are dropped, yet "5 kg" gives 0, not 5.
TEST(NumberReaders, TextThatIsNotAFiniteDecimalNumberReadsAsZero)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"5", 5},         {"2.5", 2.5},    {" 7 ", 7},       {"-3", -3},       {"1e3", 1000},   {"", 0},
        {"abc", 0},       {"nan", 0},      {"NaN", 0},       {"inf", 0},       {"-Infinity", 0}, {"1e999", 0},
        {"0x10", 0},      {"1,5", 0},      {"١٢", 0},        {"5 kg", 0},
    };
    for (const auto& c : cases) {
        // Decoded as UTF-8 because one case holds Arabic-Indic digits, which must read as 0.
        const double got = JsonRead::realFromText(QString::fromUtf8(c.text));
        EXPECT_TRUE(std::isfinite(got)) << c.text;
        EXPECT_DOUBLE_EQ(got, c.value) << c.text;
    }
}

TEST(NumberReaders, AnyJsonValueReadsAsARealOrAnInteger)
{
    const QJsonObject o = QJsonDocument::fromJson(
        R"({"int": 42, "frac": 2.75, "neg": -2.75, "text": "12", "textFrac": "2.5", "word": "x", "flag": true,
            "null": null, "big": 12345678901234, "textBig": "12345678901234", "list": [1]})").object();
    EXPECT_DOUBLE_EQ(JsonRead::realOf(o.value(u"int")), 42);
    EXPECT_DOUBLE_EQ(JsonRead::realOf(o.value(u"frac")), 2.75);
    EXPECT_DOUBLE_EQ(JsonRead::realOf(o.value(u"textFrac")), 2.5);
    EXPECT_DOUBLE_EQ(JsonRead::realOf(o.value(u"word")), 0);
    // An absent key yields an undefined QJsonValue, which reads like any other value without a
    // number.
    EXPECT_DOUBLE_EQ(JsonRead::realOf(o.value(u"missing")), 0);
    EXPECT_DOUBLE_EQ(JsonRead::realOf(QJsonValue(std::nan(""))), 0);

    EXPECT_EQ(JsonRead::integerOf(o.value(u"int")), 42);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"frac")), 2) << "truncated toward zero";
    // Truncation and rounding down part ways below zero: -2.75 gives -2, not -3.
    EXPECT_EQ(JsonRead::integerOf(o.value(u"neg")), -2);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"text")), 12);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"textFrac")), 0) << "a text must spell an integer";
    // This number doesn't fit 32 bits, so the result has to be a 64-bit integer, from a JSON
    // number and from a text alike.
    EXPECT_EQ(JsonRead::integerOf(o.value(u"big")), 12345678901234);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"textBig")), 12345678901234);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"flag")), 0);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"null")), 0);
    EXPECT_EQ(JsonRead::integerOf(o.value(u"list")), 0);
    // Infinity has no integer value, and converting it directly would be undefined behaviour in
    // C++, so it must be caught first.
    EXPECT_EQ(JsonRead::integerOf(QJsonValue(INFINITY)), 0);
}

} // namespace
