// The company profile and its working hours: the exact-value fallbacks, awkward kinds, the lists
// that must be lists, and the body written back in its fixed key order.
#include "model/company_profile.h"
#include "support/qt_printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Takes bytes so that a written body can be fed straight back in. An empty result means the whole
// profile was refused, which is separate from a field falling back to its default.
std::optional<CompanyProfile> read(const QByteArray& json) { return CompanyProfile::fromJson(QJsonDocument::fromJson(json).object()); }

} // namespace

// Industry, language and tone accept a fixed set of words and otherwise take their defaults. The
// free texts are kept as sent, double and trailing spaces included, and other kinds are turned
// into text.
TEST(CompanyProfileRecord, FallsBackOnAnythingButTheExactAllowedValues)
{
    const auto p = read(R"({"instanceId":"inst-1","businessName":"Glow  Salon ","industry":"Salon","country":7,
                            "city":null,"timezone":"Mars/Olympus","languageDefault":"fr","businessDescription":true,
                            "autoReplyAcknowledgedAt":"2026-01-01T00:00:00Z","socialLinks":[3,"","x",null]})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->businessName, "Glow  Salon ");
    EXPECT_EQ(p->industry, "other");       // compared exactly
    EXPECT_EQ(p->country, "7");            // as text
    EXPECT_EQ(p->city, "");
    EXPECT_EQ(p->timezone, "Mars/Olympus");  // not checked against the table
    EXPECT_EQ(p->languageDefault, "auto");
    EXPECT_EQ(p->toneOfVoice, "friendly");   // absent
    EXPECT_EQ(p->businessDescription, "true");
    EXPECT_TRUE(p->workingHours.isEmpty());
    // A null inside the list becomes the text "null", unlike the null city, which reads as empty.
    // Only the empty link is dropped, so four elements leave three.
    EXPECT_EQ(p->socialLinks, QStringList({"3", "x", "null"}));

    const QList<QPair<QByteArray, QString>> industries{{"salon", "salon"},           {"real_estate", "real_estate"},
                                                        {"Real_Estate", "other"},     {"services", "services"},
                                                        {"restaurant ", "other"},     {"1", "other"}};
    // The JSON is put together by joining bytes, so a stored value must not contain quotes or
    // backslashes. The trailing space in "restaurant " is enough to miss the match.
    for (const auto& [stored, shown] : industries)
        EXPECT_EQ(read(R"({"industry":")" + stored + R"("})")->industry, shown) << stored.constData();
    EXPECT_EQ(read(R"({"languageDefault":"ar","toneOfVoice":"concise"})")->toneOfVoice, "concise");
    EXPECT_EQ(read(R"({"languageDefault":"ar"})")->languageDefault, "ar");
    EXPECT_EQ(read(R"({"toneOfVoice":"Formal"})")->toneOfVoice, "friendly");
}

// Tolerance stops at the list itself. Odd elements are skipped and odd fields fall back, but a
// value that is neither a list nor null refuses the whole profile.
TEST(CompanyProfileRecord, HoursReadTolerantlyAndListsThatAreNotListsFailTheRead)
{
    const auto p = read(R"({"workingHours":[{"day":1,"isOpen":true},5,"x",{"day":2.9,"isOpen":"true","open":null,
                            "close":"18:30"},{"day":"3","open":930}],"socialLinks":null})");
    ASSERT_TRUE(p);
    // Five elements are sent; the 5 and the "x" are not objects and are skipped.
    ASSERT_EQ(p->workingHours.size(), 3);
    EXPECT_EQ(p->workingHours[0], (WorkingHour{1, true, "09:00", "17:00"}));
    // The day 2.9 is cut to 2, the text "true" does not open the day, and the null opening time
    // takes the default.
    EXPECT_EQ(p->workingHours[1], (WorkingHour{2, false, "09:00", "18:30"}));
    // The text "3" is no number, so the day becomes 0. The number 930 is kept as the text "930"
    // and is not checked as a time.
    EXPECT_EQ(p->workingHours[2], (WorkingHour{0, false, "930", "17:00"}));
    EXPECT_TRUE(p->socialLinks.isEmpty());

    for (const QByteArray bad : {R"({"workingHours":{}})", R"({"workingHours":"Mon-Fri"})", R"({"socialLinks":"x"})",
                                 R"({"socialLinks":{"ig":"x"}})", R"({"workingHours":0})"})
        EXPECT_FALSE(read(bad)) << bad.constData();
}

// The comparison is byte for byte, key order and compact spacing included. A QJsonObject keeps its
// keys sorted, so building the body through one would lose this order.
TEST(CompanyProfileRecord, WritesTheFifteenKeysInOrder)
{
    CompanyProfile p;
    p.businessName = "صالون";
    p.timezone = "Asia/Dubai";
    // The second entry gives only its day; its closed state and default times are still written
    // out in full.
    p.workingHours = {WorkingHour{0, true, "08:05", "17:00"}, WorkingHour{6}};
    p.socialLinks = {"3", "x"};
    EXPECT_EQ(p.toJson().toJson(),
              QString(R"({"businessName":"صالون","industry":"other","country":"","city":"","timezone":"Asia/Dubai",)"
                      R"("languageDefault":"auto","toneOfVoice":"friendly","businessDescription":"","address":"",)"
                      R"("workingHours":[{"day":0,"isOpen":true,"open":"08:05","close":"17:00"},)"
                      R"({"day":6,"isOpen":false,"open":"09:00","close":"17:00"}],"phone":"","website":"",)"
                      R"("socialLinks":["3","x"],"handoffPhone":"","handoffMessage":""})")
                  .toUtf8());
    // Read back, it is the same profile.
    EXPECT_EQ(read(p.toJson().toJson()), p);

    // The patch lists the open state, opening time and closing time in that order, and an empty
    // optional leaves the field as it was.
    const WorkingHour monday{1, false, "10:00", "22:00"};
    EXPECT_EQ(monday.copyWith({true, std::nullopt, std::nullopt}), (WorkingHour{1, true, "10:00", "22:00"}));
    EXPECT_EQ(monday.copyWith({std::nullopt, std::nullopt, QString("23:15")}).close, "23:15");
}
