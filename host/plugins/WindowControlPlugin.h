/*
 * A stateless type whose single static function registers it with a plugin registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct WindowControlPlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
