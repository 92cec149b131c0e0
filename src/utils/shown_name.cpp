#include "utils/shown_name.h"

#include <algorithm>

namespace {

bool isBreak(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The embeddings, overrides and isolates (LRE, RLE, PDF, LRO, RLO; LRI, RLI, FSI, PDI): one of them
// in a name turns the text after it (the rest of the name, or of the line it stands in) around, so
// that a name can be made to read as another. The marks (LRM, RLM, ALM) only lean on the characters
// beside them and stay, as do the letters of every script.
bool isDirectionControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

} // namespace

bool ShownName::needsCleaning(QStringView name)
{
    for (const QChar c : name)
        if (isControl(c.unicode()) || isBreak(c.unicode()) || isDirectionControl(c.unicode())) return true;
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
        } else if (!isControl(c) && !isDirectionControl(c)) {
            out += ch;
        }
    }
    return out;
}

namespace {
// Reads the text as lines() shows it: each character it keeps, with where it came from. Every line
// break (a CR LF whole) is one LF; every other control character but TAB is left out.
template <typename Keep>
void walkLines(QStringView text, Keep keep)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const qsizetype from = i;
        if (c == u'\t' || c == u'\n') {
            if (!keep(from, QChar(c))) return;
        } else if (isBreak(c)) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            if (!keep(from, QChar(u'\n'))) return;
        } else if (!isControl(c)) {
            if (!keep(from, QChar(c))) return;
        }
    }
}
} // namespace

QString ShownName::lines(const QString& text)
{
    // Nearly every message holds no more than LF and TAB: it is handed back without a copy.
    const bool clean = std::none_of(text.cbegin(), text.cend(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return c != u'\n' && c != u'\t' && (isControl(c) || isBreak(c));
    });
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    walkLines(text, [&out](qsizetype, QChar ch) {
        out += ch;
        return true;
    });
    return out;
}

qsizetype ShownName::linesSource(QStringView text, qsizetype at)
{
    qsizetype made = 0, source = text.size();
    walkLines(text, [&](qsizetype from, QChar) {
        if (made++ < at) return true;
        source = from;
        return false;
    });
    return source;
}
