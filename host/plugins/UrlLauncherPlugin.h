/*
 * Declares the hook that puts the link-opening channel on a registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct UrlLauncherPlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
