#pragma once
// Page routes with names and results over a QStackedWidget. A page is a QWidget; the top route is
// the one shown. Popping a route destroys its page (deleteLater) and fulfils the future that its
// push returned with the pop's result (an invalid QVariant when it was removed without one).
#include "platform/future_utils.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QStackedWidget;

// A page that never leaves its route without a value: when it is popped or removed without one, its
// route ends with the page's own result instead (a screen whose opener must learn what changed).
class RouteResultSource {
public:
    virtual ~RouteResultSource() = default;
    virtual QVariant routeResult() const = 0;
};

struct RouteInfo {
    QString name;      // "" for a route pushed without a name
    QWidget* page = nullptr;
};

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest Navigator above a widget (through dialogs to their parents), or nullptr.
    static Navigator* of(const QWidget* widget);

    // Shows the page on top; the future completes when its route leaves the stack. A page that is
    // null or already on the stack is refused: the future completes at once without a value.
    QFuture<QVariant> push(QWidget* page, const QString& name = {});
    // Removes the top route with a result. The last route is never popped (the window would be
    // empty): false then, and nothing changes.
    bool pop(const QVariant& result = {});
    bool canPop() const { return m_routes.size() > 1; }
    // Puts the page in place of the top route, whose future completes with result.
    QFuture<QVariant> replace(QWidget* page, const QString& name = {}, const QVariant& result = {});
    // Pushes the page, then removes the routes below it, from the top down, until keep() says
    // true for one (that one and those under it stay). [](const RouteInfo&) { return false; }
    // leaves the new page alone on the stack.
    QFuture<QVariant> pushAndRemoveUntil(QWidget* page, const QString& name,
                                         const std::function<bool(const RouteInfo&)>& keep);

    int size() const { return int(m_routes.size()); }
    QWidget* currentPage() const;
    QString currentRouteName() const;
    // The routes from the bottom to the top.
    QList<RouteInfo> routes() const;
    // The name a page was pushed under ("" when it is not on the stack or has none).
    QString routeName(const QWidget* page) const;

signals:
    // After every change of the stack.
    void routesChanged();

private:
    struct Route {
        QString name;
        QPointer<QWidget> page;
        cc::Deferred<QVariant> result;
    };

    bool accepts(QWidget* page) const;
    void addOnTop(QWidget* page, const QString& name, const cc::Deferred<QVariant>& result);
    // Takes the route at index off the stack, destroys its page and completes its future.
    void removeAt(qsizetype index, const QVariant& result);
    void pageDestroyed(QObject* page);

    QStackedWidget* m_stack = nullptr;
    QList<Route> m_routes;
};
