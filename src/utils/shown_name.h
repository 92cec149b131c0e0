#pragma once
// A name from outside (a customer's, a contact's, a list's) as the screens show it: on one line,
// its line breaks and tabs (CR, LF, the Unicode line and paragraph separators, NEL, VT, FF, TAB)
// read as one space between the lines, every other control character (C0, DEL, C1) left out.
// Such characters would draw as boxes, or break a one-line header into several.
#include <QString>

namespace ShownName {
QString of(const QString& name);
// Whether of(name) would change it.
bool needsCleaning(QStringView name);
// A text from outside shown on several lines (a message's bubble): its tabs kept, each line break
// (CR LF, CR, LF, VT, FF, NEL, the Unicode line and paragraph separators) one LF, every other
// control character left out.
QString lines(const QString& text);
} // namespace ShownName
