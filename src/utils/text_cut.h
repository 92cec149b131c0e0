#pragma once
// Cutting a text to a number of characters without splitting a character: a surrogate pair counts
// as one character and is kept whole or left out whole.
#include <QString>

#include <QStringView>

namespace TextCut {
// The first n code points of the text (the whole text when it has no more).
QString firstCodePoints(const QString& text, int n);
// The same, as a view into the text.
QStringView firstCodePoints(QStringView text, int n);
} // namespace TextCut
