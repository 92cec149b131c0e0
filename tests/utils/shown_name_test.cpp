// A name from outside as the screens show it: one line, no control characters, anything else kept.
#include "utils/shown_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownName, KeepsANameOnOneLineWithoutControlCharacters)
{
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("Amal Haddad"), QStringLiteral("Amal Haddad")},
        {QString(), QString()},
        {QStringLiteral("Am\u0007al"), QStringLiteral("Amal")},                       // BEL
        {QString(QStringLiteral("Am")) + QChar(0) + QStringLiteral("al"), QStringLiteral("Amal")},  // NUL
        {QStringLiteral("\u001b[31mAmal"), QStringLiteral("[31mAmal")},                // ESC
        {QStringLiteral("Amal\bX"), QStringLiteral("AmalX")},                          // BS
        {QStringLiteral("Amal\u007f\u0085\u009f"), QStringLiteral("Amal ")},           // DEL, NEL (a break), C1
        {QStringLiteral("Amal\nHaddad\nDubai"), QStringLiteral("Amal Haddad Dubai")},
        {QStringLiteral("Amal\r\n\r\nHaddad"), QStringLiteral("Amal Haddad")},        // a run of breaks is one space
        {QStringLiteral("Amal \n Haddad"), QStringLiteral("Amal  Haddad")},            // blanks of its own stay
        {QStringLiteral("\nAmal\tHaddad"), QStringLiteral("Amal Haddad")},
        {QStringLiteral("Amal\u2028Haddad\u2029"), QStringLiteral("Amal Haddad ")},
        {QStringLiteral("أمل\u0007 حداد"), QStringLiteral("أمل حداد")},
        // Format characters are no controls: joined emoji and direction marks stay.
        {QStringLiteral("Amal 👩\u200d💻 \u200f"), QStringLiteral("Amal 👩\u200d💻 \u200f")},
        // Embeddings, overrides and isolates would turn what follows around: every one goes.
        {QStringLiteral("Bank\u202Egnp.exe"), QStringLiteral("Bankgnp.exe")},
        {QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee"), QStringLiteral("abcde")},
        {QStringLiteral("\u2066a\u2067b\u2068c\u2069d"), QStringLiteral("abcd")},
        {QStringLiteral("\u2069\u202E"), QString()},
        // Arabic and mixed-direction names, with their marks, are left as they are.
        {QStringLiteral("محمد العلي"), QStringLiteral("محمد العلي")},
        {QStringLiteral("Sara سارة 2024"), QStringLiteral("Sara سارة 2024")},
        {QStringLiteral("\u200fمتجر ABC\u061c\u200e"), QStringLiteral("\u200fمتجر ABC\u061c\u200e")},
        {QStringLiteral("U+2029 neighbours \u2065\u206A"), QStringLiteral("U+2029 neighbours \u2065\u206A")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownName::of(c.name), c.shown) << c.name.toStdString();
        EXPECT_EQ(ShownName::needsCleaning(c.name), c.name != c.shown) << c.name.toStdString();
    }
}

TEST(ShownName, KeepsAMessagesLinesAndTabsWithoutOtherControlCharacters)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("Hi\nthere\tfriend"), QStringLiteral("Hi\nthere\tfriend")},
        {QStringLiteral("Hi\r\nthere\rnow\r\r\n"), QStringLiteral("Hi\nthere\nnow\n\n")},
        {QStringLiteral("a\u000bb\u000cc\u0085d\u2028e\u2029"), QStringLiteral("a\nb\nc\nd\ne\n")},
        {QString(QStringLiteral("Hi \u0007Sara\u001b[0m\b!")) + QChar(0), QStringLiteral("Hi Sara[0m!")},
        {QStringLiteral("\u007f\u009fمرحبا\nسارة"), QStringLiteral("مرحبا\nسارة")},
        {QStringLiteral("Amal 👩\u200d💻 \u200f"), QStringLiteral("Amal 👩\u200d💻 \u200f")},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownName::lines(c.text), c.shown) << c.text.toStdString();
    const QString clean = QStringLiteral("Hi\nthere");
    EXPECT_EQ(ShownName::lines(clean).constData(), clean.constData());
}

TEST(ShownName, HandsACleanNameBackWithoutACopy)
{
    const QString name = QStringLiteral("Amal Haddad");
    EXPECT_EQ(ShownName::of(name).constData(), name.constData());
}

} // namespace
