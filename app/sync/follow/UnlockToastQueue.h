#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "app/sync/loader/GameAchievementsView.h"
#include "engine/state/AsyncValue.h"
#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kestrovin {

// The running game's new unlocks waiting for a toast, oldest first. A change of the
// running game empties it. What each game had unlocked is remembered for the whole
// run, so only unlocks made since a game was first seen are ever announced, once.
class UnlockToastQueue : public Notifier<QList<AchievementRow>> {
public:
    QList<AchievementRow> build(Ref ref) override;

    // Removes the queued row with this API name, the one whose toast was shown; rows
    // queued meanwhile stay. Nothing happens when no row has that name.
    void dequeueUnlockToast(const QString& apiName);

    // Per app id, every achievement seen unlocked in its views so far.
    const QHash<int, QSet<QString>>& seenUnlocked() const { return m_seenUnlocked; }

private:
    void collectNewUnlocks(int appId, const AsyncValue<GameAchievementsView>& view);

    QHash<int, QSet<QString>> m_seenUnlocked;
};

extern const NotifierProvider<UnlockToastQueue> unlockToastQueueProvider;

} // namespace kestrovin
