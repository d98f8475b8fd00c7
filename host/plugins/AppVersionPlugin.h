/*
 * Declares the hook that puts the version channel on a registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct AppVersionPlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
