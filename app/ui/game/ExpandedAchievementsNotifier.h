#pragma once

#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kestrovin {

// The API names of the rows whose hint block is open. One set for the whole run,
// shared by every game; every change stores a new set.
class ExpandedAchievementsNotifier : public Notifier<QSet<QString>> {
public:
    QSet<QString> build(Ref ref) override;

    // Opens the row when it is closed, closes it when it is open.
    void toggleExpandedAchievement(const QString& apiName);
    // Exactly the given rows are open.
    void expandAllAchievements(const QStringList& apiNames);
    void clearExpandedAchievements();
};

extern const NotifierProvider<ExpandedAchievementsNotifier> expandedAchievementsProvider;

} // namespace kestrovin
