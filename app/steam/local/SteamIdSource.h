#pragma once

namespace kestrovin {

// Whether a Steam id is known (from STEAM_ID or "loginusers.vdf").
enum class SteamIdSource {
    autoDetected,
    none,
};

} // namespace kestrovin
