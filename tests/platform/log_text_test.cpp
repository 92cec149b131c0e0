// Outside text on its way into the diagnostic log: one line, nothing a terminal acts on.
#include "platform/log_text.h"

#include <gtest/gtest.h>

// Runs LogText::escaped on strings and compares the whole result. A table gives one kind of
// character per row, plain text included, and a second test covers the length limit, which is 200
// when the caller names none.
TEST(LogText, ControlAndFormatCharactersAreEscapedAndTheRestKept)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("ready"), QStringLiteral("ready")},
        {QStringLiteral("a\nb\r\tc"), QStringLiteral("a\\nb\\r\\tc")},
        {QStringLiteral("\x1b[31mred"), QStringLiteral("\\u{001b}[31mred")},
        {QString(QChar(0x7f)) + QChar(0x85) + QChar(0x9b), QStringLiteral("\\u{007f}\\u{0085}\\u{009b}")},
        {QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\\u{2028}\\u{2029}")},
        {QString(QChar(0x202e)) + QStringLiteral("txt") + QChar(0x200b), QStringLiteral("\\u{202e}txt\\u{200b}")},
        {QStringLiteral("C:\\path\\n"), QStringLiteral("C:\\\\path\\\\n")},  // a written "\n" stays told apart
        {QString::fromUtf8("مرحبا ") + emoji, QString::fromUtf8("مرحبا ") + emoji},
        {QString(QChar(0xd800)) + QStringLiteral("x"), QStringLiteral("\\u{d800}x")},  // a lone half
        {QString(QChar(0xdc00)), QStringLiteral("\\u{dc00}")},
        {QString::fromUcs4(U"\U000E0041"), QStringLiteral("\\u{e0041}")},  // a tag character (format)
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(LogText::escaped(c.in), c.out) << c.in.toStdString();
}

TEST(LogText, LongTextsAreCutAtACharacter)
{
    // The ellipsis comes on top of the limit: 300 letters give 200 letters and one more character.
    EXPECT_EQ(LogText::escaped(QString(300, u'a')), QString(200, u'a') + QChar(0x2026));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Limit 3 keeps "a", "b" and one emoji, which makes four QChars because the emoji is a
    // surrogate pair. A cut at three QChars would leave a lone half before the ellipsis.
    EXPECT_EQ(LogText::escaped(QStringLiteral("ab") + emoji + emoji, 3), QStringLiteral("ab") + emoji + QChar(0x2026));
    // A text exactly at the limit is whole, so it gets no ellipsis.
    EXPECT_EQ(LogText::escaped(QStringLiteral("abc"), 3), QStringLiteral("abc"));
}
