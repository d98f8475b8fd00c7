#pragma once

namespace kestrovin {
class ChannelRegistry;
}

namespace kestrovin::host {

// Registers the eight native plug-ins with the registry, in their fixed order.
void RegisterGeneratedPlugins(ChannelRegistry* registry);

} // namespace kestrovin::host
