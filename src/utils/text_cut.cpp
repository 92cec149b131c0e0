#include "utils/text_cut.h"

#include <algorithm>

QStringView TextCut::firstCodePoints(QStringView text, int n)
{
    if (n <= 0) return {};
    if (text.size() <= n) return text;  // n units or fewer are n code points or fewer
    qsizetype at = 0;
    for (int count = 0; at < text.size() && count < n; ++count)
        at += (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(at);
}

QString TextCut::firstCodePoints(const QString& text, int n)
{
    const QStringView cut = firstCodePoints(QStringView(text), n);
    return cut.size() == text.size() ? text : cut.toString();
}

namespace {

bool isBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The code point that starts at `at`, and whether it is a whole one.
char32_t codePointAt(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

// Whether a code point leans on the one before it (drawn with it as one character).
bool leans(char32_t u)
{
    if (u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0x1F3FB && u <= 0x1F3FF) || (u >= 0xE0020 && u <= 0xE007F) ||
        (u >= 0xE0100 && u <= 0xE01EF))
        return true;
    const QChar::Category c = QChar::category(u);
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing;
}

bool isRegionalIndicator(char32_t u) { return u >= 0x1F1E6 && u <= 0x1F1FF; }

// Whether a cut between units at-1 and at splits what is seen as one character.
bool splits(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size()) return false;
    const QChar before = text.at(at - 1), after = text.at(at);
    if (before.isHighSurrogate() && after.isLowSurrogate()) return true;
    if (before == u'\r' && after == u'\n') return true;
    if (before == QChar(0x200D)) return true;  // a joined emoji goes on
    const char32_t next = codePointAt(text, at);
    // Two regional indicators are one flag.
    if (isRegionalIndicator(next) && at >= 2 && isRegionalIndicator(codePointAt(text, at - 2))) return true;
    return leans(next);
}

// A blank after which a line may break (not a no-break space).
bool isBlank(QChar c) { return c.isSpace() && c != QChar(0xA0) && c != QChar(0x2007) && c != QChar(0x202F); }

} // namespace

qsizetype TextCut::pieceEnd(QStringView text, qsizetype from, int n, int window)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    const qsizetype end = from + firstCodePoints(text.mid(from), std::max(1, n)).size();
    if (end >= text.size()) return text.size();
    const qsizetype low = std::max(from + 1, end - std::max(0, window));
    // After a line break (the whole of a CR LF), then after a blank.
    for (qsizetype at = end; at >= low; --at)
        if (isBreak(text.at(at - 1).unicode()) && !splits(text, at)) return at;
    for (qsizetype at = end; at >= low; --at)
        if (isBlank(text.at(at - 1)) && !splits(text, at)) return at;
    // A character seen as one is a handful of code points; a longer run of leaning ones is cut.
    for (qsizetype at = end; at > from && at > end - 64; --at)
        if (!splits(text, at)) return at;
    qsizetype at = end;
    if (text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate()) --at;
    return at > from ? at : end;
}
