/*
 * Declares the hook that puts the key-store channel on a registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct KeyStorePlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
