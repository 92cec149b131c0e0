#include "platform/navigator.h"

#include <QLayoutItem>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Only the top route shows, so only its sizes count: a QStackedWidget takes the largest of all its
// pages, and a wide screen below (the desktop shell under the compact one) would hold the window at
// its own minimum width.
class RouteStack : public QStackedWidget {
public:
    explicit RouteStack(QWidget* parent) : QStackedWidget(parent)
    {
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override { return ofTop(&QLayoutItem::sizeHint); }
    QSize minimumSizeHint() const override { return ofTop(&QLayoutItem::minimumSize); }

private:
    QSize ofTop(QSize (QLayoutItem::*size)() const) const
    {
        QWidget* top = currentWidget();
        if (!top) return {0, 0};
        // As a layout sees the page: its hints bounded by its own policy and limits.
        const QWidgetItem item(top);
        const int frame = 2 * frameWidth();
        return (item.*size)() + QSize(frame, frame);
    }
};

// A control that takes typed text: an editable line or text field.
bool isTextEntry(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(w)) return !rich->isReadOnly();
    return false;
}

void focusOnOpen(QWidget* page)
{
    // Left to Qt, the keys go to the first control in the focus chain, the back button: typed
    // keys are lost and Space closes the page. A page with one field to type in opens with the
    // keys in it; any other opens with them on the page, where no control acts on them.
    QWidget* field = nullptr;
    int fields = 0;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!isTextEntry(w) || !w->isEnabled() || !w->isVisibleTo(page) || !(w->focusPolicy() & Qt::ClickFocus)) continue;
        field = w;
        ++fields;
    }
    (fields == 1 ? field : page)->setFocus(Qt::OtherFocusReason);
}

} // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent), m_stack(new RouteStack(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

Navigator::~Navigator()
{
    // The pages die with the stack below; their destroyed() must not reach this half-gone object,
    // and whoever waits for a route hears that it ended.
    const QList<Route> routes = std::exchange(m_routes, {});
    for (const Route& route : routes) {
        if (route.page) disconnect(route.page, nullptr, this, nullptr);
        route.result.resolve(QVariant());
    }
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    }
    return nullptr;
}

bool Navigator::accepts(QWidget* page) const
{
    if (!page) return false;
    for (const Route& route : m_routes) {
        if (route.page == page) return false;
    }
    return true;
}

void Navigator::addOnTop(QWidget* page, const QString& name, const cc::Deferred<QVariant>& result)
{
    // Asked before the stack moves the focus in: a field the page chose itself keeps it.
    QWidget* chosen = page->focusWidget();
    m_routes.append(Route{name, page, result});
    connect(page, &QObject::destroyed, this, &Navigator::pageDestroyed);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (chosen && chosen != page && page->isAncestorOf(chosen)) chosen->setFocus(Qt::OtherFocusReason);
    else focusOnOpen(page);
}

QFuture<QVariant> Navigator::push(QWidget* page, const QString& name)
{
    if (!accepts(page)) return cc::readyFuture(QVariant());
    cc::Deferred<QVariant> result;
    addOnTop(page, name, result);
    emit routesChanged();
    return result.future();
}

bool Navigator::pop(const QVariant& result)
{
    if (!canPop()) return false;
    removeAt(m_routes.size() - 1, result);
    emit routesChanged();
    return true;
}

QFuture<QVariant> Navigator::replace(QWidget* page, const QString& name, const QVariant& result)
{
    if (!accepts(page)) return cc::readyFuture(QVariant());
    cc::Deferred<QVariant> future;
    addOnTop(page, name, future);
    if (m_routes.size() > 1) removeAt(m_routes.size() - 2, result);
    emit routesChanged();
    return future.future();
}

QFuture<QVariant> Navigator::pushAndRemoveUntil(QWidget* page, const QString& name,
                                                const std::function<bool(const RouteInfo&)>& keep)
{
    if (!accepts(page)) return cc::readyFuture(QVariant());
    cc::Deferred<QVariant> future;
    addOnTop(page, name, future);
    while (m_routes.size() > 1) {
        const Route& below = m_routes.at(m_routes.size() - 2);
        if (keep && keep(RouteInfo{below.name, below.page.data()})) break;
        removeAt(m_routes.size() - 2, QVariant());
    }
    emit routesChanged();
    return future.future();
}

void Navigator::removeAt(qsizetype index, const QVariant& result)
{
    const Route route = m_routes.takeAt(index);
    QVariant value = result;
    if (auto* source = dynamic_cast<RouteResultSource*>(route.page.data()); source && !value.isValid())
        value = source->routeResult();
    if (route.page) {
        disconnect(route.page, nullptr, this, nullptr);
        m_stack->removeWidget(route.page);
        route.page->hide();
        route.page->deleteLater();
    }
    if (!m_routes.isEmpty() && m_routes.last().page) m_stack->setCurrentWidget(m_routes.last().page);
    // Completed last, so that whoever continues sees the stack as it now is.
    route.result.resolve(value);
}

void Navigator::pageDestroyed(QObject* page)
{
    // A page deleted by someone else leaves the stack as if removed without a result.
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        if (m_routes.at(i).page.isNull() || m_routes.at(i).page.data() == page) {
            const Route route = m_routes.takeAt(i);
            if (!m_routes.isEmpty() && m_routes.last().page) m_stack->setCurrentWidget(m_routes.last().page);
            route.result.resolve(QVariant());
            emit routesChanged();
            return;
        }
    }
}

QWidget* Navigator::currentPage() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().page.data();
}

QString Navigator::currentRouteName() const
{
    return m_routes.isEmpty() ? QString() : m_routes.last().name;
}

QList<RouteInfo> Navigator::routes() const
{
    QList<RouteInfo> out;
    out.reserve(m_routes.size());
    for (const Route& route : m_routes) out.append(RouteInfo{route.name, route.page.data()});
    return out;
}

QString Navigator::routeName(const QWidget* page) const
{
    for (const Route& route : m_routes) {
        if (route.page == page) return route.name;
    }
    return {};
}
