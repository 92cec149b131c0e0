// The time zone table: its size, its order and the areas it holds.
#include "model/time_zones.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// Compares the table that TimeZones::names() returns with fixed expectations: the total, the
// number of names in each area, strict ordering and a few neighbours whose order is easily
// mistaken. An addition or removal therefore needs both the total and the count of its area
// changed here.
TEST(TimeZones, HoldsTheNamesByAreaInCharacterCodeOrderWithUtcLast)
{
    const QStringList& names = TimeZones::names();
    ASSERT_EQ(names.size(), 413);
    QMap<QString, int> perArea;
    for (const QString& name : names) {
        EXPECT_FALSE(name.contains(u' ')) << name.toStdString();
        // Only the part before the first slash counts, so "America/Argentina/Ushuaia" belongs to
        // America. UTC has no area: the areas add up to 412 and UTC makes 413.
        if (name != QStringLiteral("UTC")) ++perArea[name.section(u'/', 0, 0)];
    }
    EXPECT_EQ(perArea, (QMap<QString, int>{{"Africa", 52}, {"America", 147}, {"Asia", 83}, {"Atlantic", 10},
                                           {"Australia", 11}, {"Europe", 60}, {"Indian", 11}, {"Pacific", 38}}));
    // Strictly less, so a name listed twice fails as well. Comparing UTF-8 bytes keeps the user's
    // locale out of the order.
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1].toUtf8(), names[i].toUtf8()) << names[i].toStdString();
    EXPECT_EQ(names.last(), QStringLiteral("UTC"));
    EXPECT_EQ(names[names.size() - 2], QStringLiteral("Pacific/Wallis"));
    // "-" before "_" before lower-case letters; a sub-area sorts among the entries.
    const auto at = [&](const char* n) { return names.indexOf(QString::fromLatin1(n)); };
    EXPECT_LT(at("America/Port-au-Prince"), at("America/Port_of_Spain"));
    EXPECT_LT(at("America/Port_of_Spain"), at("America/Porto_Velho"));
    EXPECT_LT(at("America/Argentina/Ushuaia"), at("America/Aruba"));
}

} // namespace
