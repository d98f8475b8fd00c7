#pragma once

namespace kestrovin {

class Router;

// The app's one router, with the real pages; made at its first use and kept until
// the application object goes. It is also the router the navigation operations use
// for a context outside every router's pages.
Router& appRouter();

} // namespace kestrovin
