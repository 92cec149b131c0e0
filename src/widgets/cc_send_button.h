#pragma once
// The round send button of a composer: a gold disc with the send glyph while it can send, cream with
// a faint glyph otherwise, and a spinner in place of the glyph while a send is under way. Inactive,
// it takes no clicks.
#include <QAbstractButton>

class BusySpinner;

class CCSendButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CCSendButton(QWidget* parent = nullptr);
    // active: there is something to send; sending: a send is under way (drawn gold, inactive).
    void set(bool active, bool sending);
    bool active() const { return m_active; }

    static constexpr int edge = 46;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BusySpinner* m_spinner = nullptr;
    bool m_active = false;
};
