#pragma once
// Text from outside (the backend, customers) as it may go into the diagnostic log: on one line,
// with nothing a terminal acts on. Control characters, line and paragraph separators, format
// characters (direction overrides among them) and unpaired surrogates are written as \n, \r, \t or
// \u{XXXX}, and a backslash as \\, so a line break cannot forge a log line and an escape sequence
// never reaches the terminal. Longer texts are cut, marked with "…".
#include <QString>
#include <QStringView>

namespace LogText {
QString escaped(QStringView text, qsizetype maxChars = 200);
} // namespace LogText
