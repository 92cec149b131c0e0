#pragma once
#include <QColor>
#include <QString>

class HexColor {
public:
    HexColor() = delete;
    // The opaque colour written "#RRGGBB" ("#000000" gives opaque black); an invalid QColor for any
    // other text.
    static QColor fromHex(const QString& text);
};
