#pragma once
// Registers the bundled font files (the five families and the icon font) with QFontDatabase.
#include <QString>
#include <QStringList>

class FontLoader {
public:
    // Registers every bundled face once; later calls do nothing. Gives the families registered.
    static QStringList load();
    // The registered name of a family (as its files spell it), or `family` itself before load()
    // or when no bundled file carries it.
    static QString familyName(const QString& family);
    // The icon font's family name.
    static QString iconFamily();
};
