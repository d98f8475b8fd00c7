/*
 * Declares the hook that puts the crash-report hand-off on a registrar.
 */
#pragma once

namespace kestrovin {
class PluginRegistrar;
}

namespace kestrovin::host {

struct CrashReportingPlugin {
    static void registerWith(PluginRegistrar* registrar);
};

} // namespace kestrovin::host
