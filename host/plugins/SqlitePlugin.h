#pragma once

#include <QString>

#include <functional>

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

// Opens databases and runs their statements, on a worker of its own that the registry
// ends once the app has closed.
struct SqlitePlugin {
    static void registerWith(PluginRegistrar* registrar);

    // Tests only: runs on the worker before each statement, with its text, to hold one
    // under way.
    static void setStatementProbeForTests(std::function<void(const QString& sql)> probe);
};

} // namespace kestrovin::host
