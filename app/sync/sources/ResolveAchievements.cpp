/*
 * Resolves a game's achievements by falling back across sources. Community is tried first, then
 * the Web API when Community did not serve for a reason other than a private profile, then local
 * files when no network source served. A served network answer gets the local unlock times laid
 * over it.
 */
#include "app/sync/sources/ResolveAchievements.h"

#include "app/core/AppLog.h"
#include "app/steam/online/SteamProfileNotPublic.h"

namespace kestrovin {

namespace {

// "<outcome>" or "<outcome>: <error text>".
QString outcomeWithDetail(const SourceAnswer& answer)
{
    const QString outcome = enumValueName(answer.outcome());
    // The outcome's name alone when there is no error.
    return answer.error() ? outcome + QStringLiteral(": ") + describeError(answer.error()) : outcome;
}

// Steam's stats file on disk often knows an unlock before the network does.
SourceAnswer withLocalOverlay(const SourceAnswer& answer, const QHash<QString, qint64>& times, int appId)
{
    const qsizetype count = answer.achievements().size();
    // With no local times the network answer is returned unchanged.
    if (times.isEmpty()) {
        logDebug(QStringLiteral("[resolver] %1 served (%2), no local overlay").arg(appId).arg(count));
        return answer;
    }
    QList<Achievement> overlaid;
    overlaid.reserve(count);
    int changed = 0;
    for (const Achievement& achievement : answer.achievements()) {
        const auto time = times.constFind(achievement.apiName);
        // The overlay only adds unlocks. A locked "ACH_X" with a local time of 500 becomes
        // unlocked at 500, and an already unlocked entry keeps its own time.
        if (!achievement.unlocked && time != times.constEnd()) {
            overlaid.append(achievement.copyWith({.unlocked = true, .unlockTime = *time}));
            ++changed;
        } else {
            overlaid.append(achievement);
        }
    }
    logDebug(QStringLiteral("[resolver] %1 served (%2) +%3 from the local overlay").arg(appId).arg(count).arg(changed));
    // When nothing changed the original answer is kept as it is; a changed list is served anew
    // with false.
    if (changed == 0)
        return answer;
    return SourceAnswer::served(std::move(overlaid), false);
}

} // namespace

QCoro::Task<SourceAnswer> resolveAchievements(AchievementSources sources, int appId)
{
    auto communityRead = sources.community.fetch(appId);
    SourceAnswer answer = co_await std::move(communityRead);

    // A private profile skips the Web API, so the answer stays unavailable and falls through to
    // the local files.
    if (!answer.isServed() && !isProfileNotPublic(answer.error())) {
        logDebug(QStringLiteral("[resolver] %1 community → %2 → trying the keyed reserve")
                     .arg(appId)
                     .arg(outcomeWithDetail(answer)));
        auto webApiRead = sources.webApi.fetch(appId);
        answer = co_await std::move(webApiRead);
    }

    if (answer.isServed()) {
        auto timesRead = sources.steamUser.loadLocalUnlockTimes(appId);
        const QHash<QString, qint64> times = co_await std::move(timesRead);
        co_return withLocalOverlay(answer, times, appId);
    }

    logDebug(QStringLiteral("[resolver] %1 network → %2 → trying the local files").arg(appId).arg(outcomeWithDetail(answer)));
    auto localRead = sources.local.fetch(appId);
    SourceAnswer local = co_await std::move(localRead);
    // Local files win only when they served; otherwise the network answer is returned, keeping its
    // error.
    if (local.isServed())
        co_return local;
    co_return answer;
}

} // namespace kestrovin
