/*
 * Declares the hook that puts the screen-query channel on a registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct ScreenPlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
