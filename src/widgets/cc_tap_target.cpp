/*
 * Keeps a row of invisible buttons in step with entries painted elsewhere: sync matches their
 * number to the labels and refreshes each one, place lays them over the entries' rectangles, and a
 * click passes the button's position to the callback.
 */
#include "widgets/cc_tap_target.h"

CCTapTarget::CCTapTarget(int index, std::function<void(int)> onTap, QWidget* parent)
    : QAbstractButton(parent), m_index(index), m_onTap(std::move(onTap))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        setChecked(m_chosen);  // the screen moves the selection, by building the row again
        if (m_onTap) m_onTap(m_index);
    });
}

void CCTapTarget::setEntry(const QString& label, bool chosen)
{
    m_chosen = chosen;
    setAccessibleName(label);
    setChecked(chosen);
}

void CCTapRow::sync(const QStringList& labels, int chosen, const std::function<void(int)>& onTap)
{
    const int count = int(labels.size());
    while (m_targets.size() > count) delete m_targets.takeLast();
    while (m_targets.size() < count) {
        auto* target = new CCTapTarget(int(m_targets.size()), {}, m_owner);
        // A child added to an owner that is already visible stays hidden until shown.
        target->show();
        m_targets.append(target);
    }
    for (int i = 0; i < count; ++i) {
        m_targets[i]->setIndex(i);
        m_targets[i]->setOnTap(onTap);
        m_targets[i]->setEntry(labels[i], i == chosen);
    }
}

void CCTapRow::place(const QList<QRectF>& rects)
{
    for (int i = 0; i < rects.size() && i < m_targets.size(); ++i) {
        const QRectF& r = rects[i];
        // QRect's corners are inclusive, hence the - 1: spans 0 to 33.4 and 33.4 to 66.8 become
        // pixels 0 to 32 and 33 to 66.
        m_targets[i]->setGeometry(QRect(QPoint(qRound(r.left()), qRound(r.top())),
                                        QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1)));
    }
}
