/*
 * Narrows the watched settings down to their library filter alone.
 */
#include "app/ui/library/LibraryFilterHolder.h"

#include "app/core/SettingsNotifier.h"

namespace kestrovin {

const ValueProvider<LibraryFilter> libraryFilterProvider([](Ref ref) {
    return ref.watch(settingsProvider).libraryFilter;
});

} // namespace kestrovin
