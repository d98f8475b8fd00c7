#pragma once

#include "app/core/model/LibraryFilter.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

// The library filter of the settings alone, so that a change of another setting does
// not reach the library page.
extern const ValueProvider<LibraryFilter> libraryFilterProvider;

} // namespace kestrovin
