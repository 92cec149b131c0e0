#include "utils/text_cut.h"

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
