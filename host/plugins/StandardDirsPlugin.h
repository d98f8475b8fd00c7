/*
 * Declares the hook that puts the standard-folders channel on a registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct StandardDirsPlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
