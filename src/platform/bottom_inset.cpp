/*
 * Keeps a page's covered foot as a dynamic property on the page itself, so hosts and pages share
 * no other object. A host's set() changes the property, Qt sends the page a change event, and each
 * follower's event filter passes the new value to its callback.
 */
#include "platform/bottom_inset.h"

#include <QDynamicPropertyChangeEvent>
#include <QWidget>

namespace {

constexpr char kProperty[] = "cc_bottomInset";

// Hears the page's inset change: setting a dynamic property sends the page an event first.
class Follower : public QObject {
public:
    // The page owns its follower, so the filter and the callback go when the page does.
    Follower(QWidget* page, std::function<void(int)> apply) : QObject(page), m_apply(std::move(apply))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kProperty)
            m_apply(BottomInset::of(static_cast<QWidget*>(watched)));
        return false;
    }

private:
    std::function<void(int)> m_apply;
};

} // namespace

void BottomInset::set(QWidget* page, int pixels)
{
    pixels = qMax(0, pixels);
    // An unchanged value stops here and followers are not called; that includes a first 0 on a
    // page that has no inset yet.
    if (!page || of(page) == pixels) return;
    page->setProperty(kProperty, pixels);
}

int BottomInset::of(const QWidget* page) { return page ? page->property(kProperty).toInt() : 0; }

void BottomInset::follow(QWidget* page, std::function<void(int)> apply)
{
    if (!page || !apply) return;
    apply(of(page));
    new Follower(page, std::move(apply));
}

int BottomInset::roomAbove(std::initializer_list<const QWidget*> floating, int gap)
{
    int room = 0;
    for (const QWidget* control : floating) {
        // Null entries and controls without a parent are skipped. With a page 600 high, a control
        // whose top is at 520 and a gap of 8, the room is 600 - 520 + 8 = 88.
        if (const QWidget* page = control ? control->parentWidget() : nullptr)
            room = qMax(room, page->height() - control->geometry().top() + gap);
    }
    return room;
}
