#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace kestrovin {

class Container;
class ElementBase;
class ListenerControl;

// One build of one holder. It stays current until the holder builds again or is
// disposed; results of builds that are no longer current are dropped.
struct BuildState {
    Container* container = nullptr;
    ElementBase* element = nullptr; // null once the build is no longer current
    std::vector<std::function<void()>> disposers;
    std::vector<std::shared_ptr<ListenerControl>> listens; // closed when the build ends

    bool isCurrent() const { return element != nullptr; }
};

} // namespace kestrovin
