// The macOS variants are built on macOS only, but their class headers need no Apple
// headers: here the Linux build checks that each still defines every operation of its
// interface (a missing override leaves the class abstract, a mistyped one fails
// `override`) and can be made the way the platform's factory makes it.
#include "engine/platform/FolderWatchMac.h"
#include "engine/platform/ProcessListMac.h"
#include "engine/platform/SystemAppearanceMac.h"

#include <type_traits>

namespace kestrovin {

static_assert(std::is_base_of_v<ProcessList, ProcessListMac>);
static_assert(!std::is_abstract_v<ProcessListMac>);
static_assert(std::is_default_constructible_v<ProcessListMac>);

static_assert(std::is_base_of_v<FolderWatch, FolderWatchMac>);
static_assert(!std::is_abstract_v<FolderWatchMac>);
static_assert(std::is_constructible_v<FolderWatchMac, const QString&>);

static_assert(std::is_base_of_v<SystemAppearance, SystemAppearanceMac>);
static_assert(!std::is_abstract_v<SystemAppearanceMac>);
static_assert(std::is_default_constructible_v<SystemAppearanceMac>);

} // namespace kestrovin
