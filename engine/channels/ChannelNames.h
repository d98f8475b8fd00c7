#pragma once

// The channels the host's native plug-ins answer on, and the plug-in names they
// register under, in the order the host registers them.
namespace kestrovin::channels {

inline constexpr auto keyStore = "kestrovin/key_store";
inline constexpr auto appVersion = "kestrovin/app_version";
inline constexpr auto standardDirs = "kestrovin/standard_dirs";
inline constexpr auto screen = "kestrovin/screen";
inline constexpr auto crashReporting = "kestrovin/crash_reporting";
inline constexpr auto sqlite = "kestrovin/sqlite";
inline constexpr auto urlLauncher = "kestrovin/url_launcher";
inline constexpr auto windowControl = "kestrovin/window";

} // namespace kestrovin::channels
