#include "app/ui/game/HiddenTriageBuckets.h"

#include "app/core/SettingsNotifier.h"

namespace kestrovin {

const NotifierProvider<HiddenTriageBucketsNotifier> hiddenTriageBucketsProvider;

QSet<TriageBucket> HiddenTriageBucketsNotifier::build(Ref ref)
{
    // Read, not watched: a later settings change must not rebuild the set and undo
    // what the user toggled with the chips.
    if (ref.read(settingsProvider).hideGuaranteed)
        return {TriageBucket::guaranteed};
    return {};
}

void HiddenTriageBucketsNotifier::toggleHiddenTriageBucket(TriageBucket bucket)
{
    QSet<TriageBucket> next = state();
    if (!next.remove(bucket))
        next.insert(bucket);
    setState(std::move(next));
}

void HiddenTriageBucketsNotifier::setGuaranteedHidden(bool value)
{
    QSet<TriageBucket> next = state();
    if (value)
        next.insert(TriageBucket::guaranteed);
    else
        next.remove(TriageBucket::guaranteed);
    setState(std::move(next));
}

} // namespace kestrovin
