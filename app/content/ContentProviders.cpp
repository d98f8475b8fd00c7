/*
 * Wires the content source into the state providers. The source comes from the service locator,
 * and the index and each game's content load through it asynchronously. Two derived providers read
 * the index only once it has settled with a value. Each provider watches the one it reads, so its
 * value is computed from that provider's current state.
 */
#include "app/content/ContentProviders.h"

#include "app/content/NoContentSource.h"
#include "app/core/ServiceLocator.h"

namespace kestrovin {

namespace {

// The index when one has arrived and is current: not while loading, not after a failure.
const ContentIndex* currentIndex(const AsyncValue<std::optional<ContentIndex>>& state)
{
    const std::optional<ContentIndex>* index = state.settledValue();
    // Two kinds of emptiness fold into one null: no settled state, or a settled state that holds
    // no index.
    return index && *index ? &**index : nullptr;
}

} // namespace

const ValueProvider<std::shared_ptr<ContentSource>> contentSourceProvider([](Ref) -> std::shared_ptr<ContentSource> {
    if (serviceLocator().isRegistered<ContentSource>())
        return serviceLocator().get<ContentSource>();
    // One shared NoContentSource is made on first use and returned on every later read while
    // nothing is registered.
    static const auto none = std::make_shared<NoContentSource>();
    return none;
});

const AsyncProvider<std::optional<ContentIndex>> contentIndexProvider(
    [](Ref ref) -> QCoro::Task<std::optional<ContentIndex>> {
        const std::shared_ptr<ContentSource> source = ref.watch(contentSourceProvider);
        co_return co_await source->fetchIndex();
    });

const ValueProvider<QMap<int, ContentIndexEntry>> contentIndexEntriesProvider([](Ref ref) {
    const auto state = ref.watch(contentIndexProvider);
    QMap<int, ContentIndexEntry> entries;
    if (const ContentIndex* index = currentIndex(state)) {
        for (const ContentIndexEntry& entry : index->games)
            entries.insert(entry.appId, entry);
    }
    return entries;
});

const ValueFamily<std::optional<bool>> gameHasHintsProvider([](Ref ref, int appId) -> std::optional<bool> {
    const auto state = ref.watch(contentIndexProvider);
    const ContentIndex* index = currentIndex(state);
    if (!index)
        return std::nullopt;
    // Starting at false rather than none makes an app that is absent from a loaded index read as
    // having no hints.
    std::optional<bool> hasHints = false;
    for (const ContentIndexEntry& entry : index->games) {
        if (entry.appId == appId)
            hasHints = entry.hasHints; // a later entry of one app id wins
    }
    return hasHints;
});

const AsyncFamily<std::optional<GameContent>> gameContentProvider(
    [](Ref ref, int appId) -> QCoro::Task<std::optional<GameContent>> {
        const std::shared_ptr<ContentSource> source = ref.watch(contentSourceProvider);
        co_return co_await source->fetchGameContent(appId);
    });

} // namespace kestrovin
