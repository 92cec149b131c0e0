#include "utils/shown_name.h"

namespace {

bool isBreak(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

bool ShownName::needsCleaning(QStringView name)
{
    for (const QChar c : name)
        if (isControl(c.unicode()) || isBreak(c.unicode())) return true;
    return false;
}

QString ShownName::of(const QString& name)
{
    // Nearly every name is clean: it is handed back as it is, without a copy.
    if (!needsCleaning(name)) return name;
    QString out;
    out.reserve(name.size());
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (isBreak(c)) {
            // One space between the lines: none before the first, none after a blank (a blank
            // line, CR LF, a line ending in a blank).
            if (!out.isEmpty() && !out.endsWith(u' ')) out += u' ';
        } else if (!isControl(c)) {
            out += ch;
        }
    }
    return out;
}
