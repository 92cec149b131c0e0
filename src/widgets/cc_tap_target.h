#pragma once
// An invisible tap target over one entry of a row that its owner paints (a segment, a tab). It
// carries the entry's accessibility label and chosen state, and reports a tap by the entry's
// position, also when the entry is already the chosen one; it never changes the chosen state
// itself.
#include <QAbstractButton>
#include <QList>
#include <QRectF>
#include <QStringList>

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

// The tap targets of a row of entries that its owner paints: one per entry, in order.
class CCTapRow {
public:
    explicit CCTapRow(QWidget* owner) : m_owner(owner) {}

    // One target per label; `chosen` is the chosen entry's position.
    void sync(const QStringList& labels, int chosen, const std::function<void(int)>& onTap);
    // Puts target i over rects[i] (rounded, so neighbours meet without overlapping).
    void place(const QList<QRectF>& rects);
    int size() const { return int(m_targets.size()); }

private:
    QWidget* m_owner;
    QList<CCTapTarget*> m_targets;
};
