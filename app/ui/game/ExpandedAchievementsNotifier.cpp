/*
 * Holds which rows have their hint block open as a set of API names. Each operation builds a new
 * set and hands it to setState rather than changing the current one in place.
 */
#include "app/ui/game/ExpandedAchievementsNotifier.h"

namespace kestrovin {

const NotifierProvider<ExpandedAchievementsNotifier> expandedAchievementsProvider;

// Starts with every row closed.
QSet<QString> ExpandedAchievementsNotifier::build(Ref)
{
    return {};
}

void ExpandedAchievementsNotifier::toggleExpandedAchievement(const QString& apiName)
{
    QSet<QString> next = state();
    // remove returns false when the name was absent, so that one call decides between closing the
    // row and opening it.
    if (!next.remove(apiName))
        next.insert(apiName);
    setState(std::move(next));
}

void ExpandedAchievementsNotifier::expandAllAchievements(const QStringList& apiNames)
{
    setState(QSet<QString>(apiNames.begin(), apiNames.end()));
}

void ExpandedAchievementsNotifier::clearExpandedAchievements()
{
    setState({});
}

} // namespace kestrovin
