#pragma once

namespace kestrovin {

class Container;

// The root app-state scope of the UI, without overrides: every page reads and watches
// its holders here. Made at its first use; it lives until the application object goes,
// so holders never outlive Qt.
Container& rootContainer();

} // namespace kestrovin
