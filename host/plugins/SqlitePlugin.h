#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct SqlitePlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
