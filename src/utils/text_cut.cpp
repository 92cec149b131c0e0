#include "utils/text_cut.h"

QString TextCut::firstCodePoints(const QString& text, int n)
{
    if (n <= 0) return QString();
    qsizetype at = 0;
    for (int count = 0; at < text.size() && count < n; ++count)
        at += (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(at);
}
