#pragma once

#include "app/core/WindowBounds.h"

namespace kestrovin {

// One display as window placement sees it: the part of it windows may use.
struct DisplayArea {
    WindowBounds visibleArea;
    bool isPrimary = false;

    friend bool operator==(const DisplayArea&, const DisplayArea&) = default;
};

} // namespace kestrovin
