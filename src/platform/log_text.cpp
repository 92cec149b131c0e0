/*
 * Walks the text one character at a time, copying ordinary ones and writing the rest as escapes,
 * until the text or the limit ends.
 */
#include "platform/log_text.h"

namespace LogText {

QString escaped(QStringView text, qsizetype maxChars)
{
    QString out;
    out.reserve(std::min(text.size(), maxChars) + 8);
    qsizetype taken = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tested before the next character is taken, so a text of exactly maxChars gets no mark:
        // with 3, abc stays and abcd becomes abc….
        if (taken >= maxChars) {
            out += QChar(0x2026);
            break;
        }
        ++taken;
        const QChar c = text.at(i);
        // A whole surrogate pair is an ordinary character; only a lone half is escaped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t ucs = QChar::surrogateToUcs4(c, text.at(i + 1));
            const auto category = QChar::category(ucs);
            if (category == QChar::Other_Format) {
                out += QStringLiteral("\\u{%1}").arg(uint(ucs), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
                out += text.at(i + 1);
            }
            ++i;
            continue;
        }
        switch (c.unicode()) {
        // Here continue advances the for loop, skipping the category switch, which would write the
        // character a second time.
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        default: break;
        }
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QStringLiteral("\\u{%1}").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            break;
        default: out += c;
        }
    }
    return out;
}

} // namespace LogText
