#pragma once
// Buttons, actions and menu items read "&" as a shortcut marker; a caller's label is shown as
// written, so every "&" in it is doubled.
#include <QString>

inline QString withoutMnemonic(const QString& label)
{
    return QString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
