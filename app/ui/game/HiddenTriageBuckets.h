#pragma once

#include "app/core/model/TriageBucket.h"
#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QSet>

namespace kestrovin {

// The triage buckets the user has hidden: one set for the whole run and every game.
// It starts from the "hide guaranteed" setting as it is at the first read; later
// changes of that setting reach it only through `setGuaranteedHidden`.
class HiddenTriageBucketsNotifier : public Notifier<QSet<TriageBucket>> {
public:
    QSet<TriageBucket> build(Ref ref) override;

    void toggleHiddenTriageBucket(TriageBucket bucket);
    void setGuaranteedHidden(bool value);
};

extern const NotifierProvider<HiddenTriageBucketsNotifier> hiddenTriageBucketsProvider;

} // namespace kestrovin
