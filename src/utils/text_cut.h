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

// Where a piece of the text that starts at `from` and holds at most `n` code points best ends (an
// index into the text; its end when the rest fits): after the piece's last line break, else after
// its last blank, when either lies in its last `window` code units; else at the last boundary
// between two characters as they are seen, so that no surrogate pair, CR LF, combining mark,
// variation selector, skin tone or joined emoji is split. Always past `from` while text is left.
qsizetype pieceEnd(QStringView text, qsizetype from, int n, int window);
} // namespace TextCut
