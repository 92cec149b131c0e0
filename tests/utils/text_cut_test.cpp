// Where a long text is cut into the parts a bubble shows: never inside what reads as one character,
// at a line break or a blank where one is near.
#include "utils/text_cut.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCut, APieceEndsBetweenCharactersAsTheyAreSeen)
{
    const QString pair = QStringLiteral("😀");                  // a surrogate pair
    const QString joined = QStringLiteral("👩\u200d💻");        // two emoji joined
    const QString flag = QStringLiteral("🇦🇪");                 // two regional indicators
    const QString toned = QStringLiteral("👍🏽");                // a skin tone
    const QString marked = QStringLiteral("مَرْ");               // Arabic letters with their marks
    const struct {
        const char* name;
        QString text;
        int n;
        qsizetype end;
    } cases[] = {
        // Eight code points asked for, no blank within the window.
        {"plain", QStringLiteral("abcdefghijk"), 8, 8},
        {"a pair at the cut", QStringLiteral("abcdefg") + pair + QStringLiteral("xyz"), 8, 9},
        {"a pair across the cut", QStringLiteral("abcdefgh") + pair, 8, 8},
        {"a joined emoji at the cut", QStringLiteral("abcdef") + joined + QStringLiteral("xyz"), 8, 6},
        {"a flag at the cut", QStringLiteral("abcdefg") + flag + QStringLiteral("xyz"), 8, 7},
        {"a skin tone at the cut", QStringLiteral("abcdefg") + toned + QStringLiteral("xyz"), 8, 7},
        {"an Arabic mark at the cut", QStringLiteral("abcdefg") + marked + QStringLiteral("xyz"), 8, 7},
        {"between two Arabic letters", QStringLiteral("abcdef") + marked + QStringLiteral("xyz"), 8, 8},
        {"CR LF at the cut", QStringLiteral("abcdefg\r\nxyz"), 8, 7},
        {"the rest fits", QStringLiteral("abc"), 8, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextCut::pieceEnd(c.text, 0, c.n, 0), c.end) << c.name;
    }
}

TEST(TextCut, APieceEndsAfterALineBreakOrABlankNearItsEnd)
{
    const QString text = QStringLiteral("one two\nthree four five");
    EXPECT_EQ(TextCut::pieceEnd(text, 0, 16, 12), 8);   // after the line break, before the later blank
    EXPECT_EQ(TextCut::pieceEnd(text, 0, 16, 6), 14);   // the break is too far back: the blank
    EXPECT_EQ(TextCut::pieceEnd(text, 0, 16, 0), 16);   // no window: where the count ends
    EXPECT_EQ(TextCut::pieceEnd(text, 8, 8, 4), 14);    // from within the text
    // Parts laid end to end cover the text once, each ending past where it began.
    QString arabic;
    for (int i = 0; i < 300; ++i) arabic += QStringLiteral("مَرْحَبًا 👩\u200d💻 ");
    qsizetype at = 0, parts = 0;
    while (at < arabic.size()) {
        const qsizetype end = TextCut::pieceEnd(arabic, at, 100, 20);
        ASSERT_GT(end, at);
        ASSERT_FALSE(arabic.at(end - 1).isHighSurrogate());
        at = end;
        ++parts;
    }
    EXPECT_GT(parts, 30);
}

} // namespace
