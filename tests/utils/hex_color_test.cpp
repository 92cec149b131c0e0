/*
 * Checks that HexColor::fromHex turns six hex digits, in either case and with or without a leading
 * #, into an opaque colour, and gives an invalid QColor otherwise.
 */
#include "support/qt_printers.h"
#include "utils/hex_color.h"

#include <gtest/gtest.h>

TEST(HexColor, SixDigitsGiveAnOpaqueColourAndAnythingElseNone)
{
    struct Case { const char* text; QColor colour; };
    const Case cases[] = {
        {"#000000", QColor::fromRgba(0xFF000000)},
        {"#D2A23C", QColor::fromRgba(0xFFD2A23C)},
        {"#d2a23c", QColor::fromRgba(0xFFD2A23C)},
        {"D2A23C", QColor::fromRgba(0xFFD2A23C)},
        {"#12345", QColor()},
        {"#1234567", QColor()},
        {"#GG0000", QColor()},
        {"", QColor()},
    };
    for (const Case& c : cases) {
        const QColor got = HexColor::fromHex(QString::fromUtf8(c.text));
        EXPECT_EQ(got.isValid(), c.colour.isValid()) << c.text;
        // An invalid QColor also reads as opaque black, so only isValid() tells it from "#000000".
        if (c.colour.isValid()) EXPECT_EQ(got.rgba(), c.colour.rgba()) << c.text;
    }
}
