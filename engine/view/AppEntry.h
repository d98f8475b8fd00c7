#pragma once

// The one C entry the app library exports. The engine view resolves it by name after
// loading the library and calls it once, on the UI thread, with itself.
namespace kestrovin {
class EngineView;
}

extern "C" {
using KestrovinAppEntry = int (*)(kestrovin::EngineView* view);
}

#define KESTROVIN_APP_ENTRY_SYMBOL "kestrovin_app_main"
