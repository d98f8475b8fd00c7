/*
 * Keeps the routes in a path-keyed map and the pages in a list used as a stack, each entry pairing
 * a path with a guarded pointer to its page. A router is found from a widget through a dynamic
 * property on it or on an ancestor. Hosts given that property are remembered so the destructor can
 * clear it.
 */
#include "engine/router/Router.h"

#include <QVariant>

#include <stdexcept>

namespace kestrovin {

namespace {

constexpr const char* routerProperty = "kestrovinRouter";

} // namespace

Router::Router(QList<Route> routes, const QString& initialPath, QObject* parent)
    : QObject(parent)
{
    // A repeated path keeps its first factory, since emplace does not replace an existing key.
    for (Route& route : routes)
        m_routes.emplace(route.path, std::move(route.build));
    m_stack.append(makeEntry(initialPath));
}

Router::~Router()
{
    // A host that outlives the router must not find it any more.
    for (const QPointer<QObject>& host : std::as_const(m_hosts))
        if (host)
            host->setProperty(routerProperty, QVariant());
    // A page already deleted elsewhere reads as null through QPointer, and deleting null does
    // nothing.
    for (const Entry& entry : std::as_const(m_stack))
        delete entry.page.data();
}

Router::Entry Router::makeEntry(const QString& path) const
{
    const auto route = m_routes.find(path);
    if (route == m_routes.end())
        throw std::invalid_argument("no route for the path " + path.toStdString());
    // A route with an empty factory gives a null page rather than throwing.
    return Entry{path, route->second ? route->second() : nullptr};
}

void Router::push(const QString& path)
{
    m_stack.append(makeEntry(path));
    emit locationChanged(location());
}

void Router::pop()
{
    if (!canPop())
        return;
    // The popped page is deleted later, not at once, since it may still be handling the event that
    // asked for the pop.
    const Entry top = m_stack.takeLast();
    if (top.page)
        top.page->deleteLater();
    emit locationChanged(location());
}

QStringList Router::paths() const
{
    QStringList paths;
    for (const Entry& entry : m_stack)
        paths << entry.path;
    return paths;
}

Router* Router::of(const QObject* context)
{
    // The nearest attached router wins: a child's router hides one attached to its parent.
    for (const QObject* object = context; object; object = object->parent()) {
        const QVariant attached = object->property(routerProperty);
        if (attached.isValid())
            if (auto* router = qobject_cast<Router*>(attached.value<QObject*>()))
                return router;
    }
    return nullptr;
}

void Router::attachTo(QObject* host)
{
    host->setProperty(routerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    m_hosts.append(host);
}

} // namespace kestrovin
