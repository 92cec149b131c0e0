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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownName::of(c.name), c.shown) << c.name.toStdString();
        EXPECT_EQ(ShownName::needsCleaning(c.name), c.name != c.shown) << c.name.toStdString();
    }
}

TEST(ShownName, HandsACleanNameBackWithoutACopy)
{
    const QString name = QStringLiteral("Amal Haddad");
    EXPECT_EQ(ShownName::of(name).constData(), name.constData());
}

} // namespace
