#pragma once
// A name from outside (a customer's, a contact's, a list's) as the screens show it: on one line,
// its line breaks and tabs (CR, LF, the Unicode line and paragraph separators, NEL, VT, FF, TAB)
// read as one space between the lines, every other control character (C0, DEL, C1) left out, and
// so are the direction embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069).
// Such characters would draw as boxes, break a one-line header into several, or turn the rest of
// a row around so that it reads as another name.
#include <QString>

namespace ShownName {
QString of(const QString& name);
// Whether of(name) would change it.
bool needsCleaning(QStringView name);
// A text from outside shown on several lines (a message's bubble): its tabs kept, each line break
// (CR LF, CR, LF, VT, FF, NEL, the Unicode line and paragraph separators) one LF, every other
// control character left out.
QString lines(const QString& text);
// Where in `text` the character at `at` of lines(text) comes from (text's end for lines(text)'s end).
qsizetype linesSource(QStringView text, qsizetype at);
} // namespace ShownName
