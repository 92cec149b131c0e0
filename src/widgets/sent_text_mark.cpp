#include "widgets/sent_text_mark.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

SentTextMark::SentTextMark(QPlainTextEdit* field) : QObject(field), m_field(field)
{
    // The document says where each edit happened; a comparison of texts could not tell a word
    // typed again from the one that was sent.
    connect(field->document(), &QTextDocument::contentsChange, this, &SentTextMark::track);
}

void SentTextMark::take()
{
    m_text = m_field->toPlainText();
    m_taken = QList<bool>(m_text.size(), true);
    m_holding = true;
}

void SentTextMark::release()
{
    m_holding = false;
    m_taken.clear();
    m_text.clear();
}

void SentTextMark::track(int position, int removed, int added)
{
    if (!m_holding) return;
    const QString now = m_field->toPlainText();
    // A change of formats alone comes as its characters removed and added again.
    if (removed == added && now.size() == m_text.size() && m_text.mid(position, removed) == now.mid(position, added)) return;
    const int at = std::clamp(position, 0, int(m_taken.size()));
    m_taken.remove(at, std::min(removed, int(m_taken.size()) - at));
    m_taken.insert(at, std::max(0, added), false);
    // An edit that reaches the end counts the document's closing paragraph mark, which the text
    // does not hold: what is left over is that mark.
    if (m_taken.size() > now.size()) m_taken.remove(std::max(at, int(now.size())), m_taken.size() - now.size());
    if (m_taken.size() < now.size()) m_taken.insert(at, now.size() - m_taken.size(), false);
    m_text = now;
}

void SentTextMark::sent()
{
    if (!m_holding) return;
    const QList<bool> taken = m_taken;
    release();
    // From the end, so that each run's positions still hold; the field's own cursor moves with the
    // text it stood in.
    QTextCursor edit(m_field->document());
    edit.beginEditBlock();
    for (int end = int(taken.size()); end > 0;) {
        if (!taken[end - 1]) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && taken[start - 1]) --start;
        edit.setPosition(start);
        edit.setPosition(end, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        end = start;
    }
    edit.endEditBlock();
}
