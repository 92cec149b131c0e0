/*
 * Parses six hex digits, with or without a '#', into an opaque colour: "#F44336" becomes
 * "fff44336", and the leading ff is the alpha.
 */
#include "utils/hex_color.h"

#include <QRegularExpression>

QColor HexColor::fromHex(const QString& text)
{
    QString digits = text;
    const int hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0) digits.remove(hash, 1);
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixHex.match(digits).hasMatch()) return {};
    return QColor::fromRgba(QStringLiteral("ff%1").arg(digits).toUInt(nullptr, 16));
}
