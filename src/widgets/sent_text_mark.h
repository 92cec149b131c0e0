#pragma once
// A send takes a field's text at the press while the field stays editable, so the operator may go
// on typing while the backend is slow. This marks which characters the send took: once the send is
// accepted they leave the field and only what was typed since stays, wherever it was typed; a send
// that was not accepted leaves the field as it is.
#include <QList>
#include <QObject>
#include <QString>

class QPlainTextEdit;

class SentTextMark : public QObject {
    Q_OBJECT
public:
    // Watches `field` (and belongs to it).
    explicit SentTextMark(QPlainTextEdit* field);

    // At the press: everything the field holds now goes out with the send.
    void take();
    // The send was accepted: the taken characters leave the field in one undo step; what was typed
    // since stays, the cursor where it was among it. Nothing when nothing is taken.
    void sent();
    // The send ended without being accepted: the field keeps everything.
    void release();
    bool holding() const { return m_holding; }

private:
    void track(int position, int removed, int added);

    QPlainTextEdit* m_field;
    bool m_holding = false;
    QString m_text;       // the field's text as of the last change seen
    QList<bool> m_taken;  // one per character of m_text: taken by the send
};
