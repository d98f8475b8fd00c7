/*
 * Keeps one entry per type, made either at registration or by its factory on the first lookup; a
 * making flag catches a factory that needs its own service, and serviceLocator() hands out the
 * single shared instance.
 */
#include "app/core/ServiceLocator.h"

namespace kestrovin {

void ServiceLocator::add(std::type_index type, QString name, std::shared_ptr<void> instance,
                         std::function<std::shared_ptr<void>()> factory)
{
    // A second registration for the same type throws even under another name, leaving the first
    // entry and the order list unchanged.
    if (m_entries.count(type))
        throw ServiceLocatorError("service registered twice: " + name.toStdString());
    m_order << name;
    m_entries.emplace(type, Entry{std::move(name), std::move(instance), std::move(factory), false});
}

std::shared_ptr<void> ServiceLocator::lookup(std::type_index type)
{
    auto found = m_entries.find(type);
    if (found == m_entries.end())
        throw ServiceLocatorError(std::string("service not registered: ") + type.name());
    Entry& entry = found->second;
    if (!entry.instance) {
        // Reaching here while the factory runs means a cycle, so it throws instead of recursing
        // without end.
        if (entry.making)
            throw ServiceLocatorError("service needs itself to be made: " + entry.name.toStdString());
        entry.making = true;
        try {
            auto made = entry.factory();
            entry.making = false;
            // A failed factory leaves the service unmade, so a later lookup tries again.
            entry.instance = std::move(made);
        } catch (...) {
            entry.making = false;
            throw;
        }
    }
    return entry.instance;
}

void ServiceLocator::resetForTests()
{
    m_entries.clear();
    m_order.clear();
}

ServiceLocator& serviceLocator()
{
    static ServiceLocator instance;
    return instance;
}

} // namespace kestrovin
