#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace kestrovin {

// Looking up a service that was never registered is a programming error.
class ServiceLocatorError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The process-wide registry of services, keyed by type. A service is registered once,
// either as an instance made at once or as a factory run at the first lookup; either
// way it lives until the process ends.
class ServiceLocator {
public:
    template<typename T>
    void registerInstance(std::shared_ptr<T> instance, QString name)
    {
        add(typeid(T), std::move(name), std::static_pointer_cast<void>(std::move(instance)), {});
    }

    template<typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory, QString name)
    {
        add(typeid(T), std::move(name), {}, [factory = std::move(factory)] {
            return std::static_pointer_cast<void>(factory());
        });
    }

    template<typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) > 0;
    }

    // Makes the service on its first lookup; throws ServiceLocatorError when unregistered.
    template<typename T>
    std::shared_ptr<T> get()
    {
        return std::static_pointer_cast<T>(lookup(typeid(T)));
    }

    template<typename T>
    bool isMade() const
    {
        auto found = m_entries.find(std::type_index(typeid(T)));
        return found != m_entries.end() && found->second.instance != nullptr;
    }

    // Names of the registered services in registration order.
    QStringList registrationOrder() const { return m_order; }

    // Forgets every service; only tests start over.
    void resetForTests();

private:
    struct Entry {
        QString name;
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
        bool making = false;
    };

    void add(std::type_index type, QString name, std::shared_ptr<void> instance,
             std::function<std::shared_ptr<void>()> factory);
    std::shared_ptr<void> lookup(std::type_index type);

    std::map<std::type_index, Entry> m_entries;
    QStringList m_order;
};

ServiceLocator& serviceLocator();

} // namespace kestrovin
