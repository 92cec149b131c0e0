#pragma once
// An invisible tap target over one entry of a row that its owner paints (a segment, a tab). It
// carries the entry's accessibility label and chosen state, and reports a tap by the entry's
// position, also when the entry is already the chosen one; it never changes the chosen state
// itself.
#include <QAbstractButton>

#include <functional>

class CCTapTarget : public QAbstractButton {
    Q_OBJECT
public:
    CCTapTarget(int index, std::function<void(int)> onTap, QWidget* parent);

    void setIndex(int index) { m_index = index; }
    void setOnTap(std::function<void(int)> onTap) { m_onTap = std::move(onTap); }
    // What the entry shows: its label, and whether it is the chosen one.
    void setEntry(const QString& label, bool chosen);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    int m_index;
    bool m_chosen = false;
    std::function<void(int)> m_onTap;
};
