#include "platform/navigator.h"

#include <QLayoutItem>
#include <QStackedWidget>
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
    m_routes.append(Route{name, page, result});
    connect(page, &QObject::destroyed, this, &Navigator::pageDestroyed);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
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
