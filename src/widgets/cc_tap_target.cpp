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
    setText(label);
    setAccessibleName(label);
    setChecked(chosen);
}
