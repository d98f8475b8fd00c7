/*
 * Combines a newly read achievement list with a game's stored snapshot, then decides the
 * completion proof of the result. mergeSnapshot dedupes the new list by API name, merges matching
 * stored entries in place through mergeEntry and appends the new entries left unmatched.
 * verifyCompletion has to run afterwards, since the merged snapshot never carries a completion.
 */
#include "app/sync/cache/SnapshotMerge.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace kestrovin {

namespace {

// An account counts as known only when it is present and non-empty, so an empty id acts like none.
bool isKnown(const std::optional<QString>& steamId)
{
    return steamId && !steamId->isEmpty();
}

// Starts from the stored entry so its texts and icons survive. Example: sticky, stored unlocked at
// 100 and fresh locked gives unlocked at 100; without sticky, the same pair gives locked.
Achievement mergeEntry(bool sticky, const Achievement& stored, const Achievement& fresh)
{
    const bool keepStoredUnlock = sticky && stored.unlocked;
    Achievement merged = stored;
    merged.unlocked = keepStoredUnlock || fresh.unlocked;
    // A locked result keeps no time; a kept sticky unlock prefers its stored time, otherwise the
    // fresh time wins and the stored one fills a gap.
    if (!merged.unlocked)
        merged.unlockTime = std::nullopt;
    else if (keepStoredUnlock)
        merged.unlockTime = stored.unlockTime ? stored.unlockTime : fresh.unlockTime;
    else
        merged.unlockTime = fresh.unlockTime ? fresh.unlockTime : stored.unlockTime;
    return merged;
}

} // namespace

GameSnapshot mergeSnapshot(bool sticky, int appId, const QString& source, const std::optional<GameSnapshot>& stored,
                           const QString& gameName, const QString& owner, const QList<Achievement>& achievements,
                           qint64 updatedAt)
{
    // With nothing stored, the new list is taken as it is, duplicates included.
    if (!stored)
        return GameSnapshot{appId, gameName, achievements, updatedAt, source, owner, std::nullopt};

    // The new entries by name; a later duplicate replaces an earlier one in its place.
    std::vector<std::optional<Achievement>> fresh;
    QHash<QString, qsizetype> positionOf;
    fresh.reserve(size_t(achievements.size()));
    for (const Achievement& achievement : achievements) {
        const auto found = positionOf.constFind(achievement.apiName);
        if (found != positionOf.constEnd()) {
            fresh[size_t(*found)] = achievement;
        } else {
            positionOf.insert(achievement.apiName, qsizetype(fresh.size()));
            fresh.emplace_back(achievement);
        }
    }

    QList<Achievement> merged;
    merged.reserve(stored->achievements.size() + achievements.size());
    for (const Achievement& old : stored->achievements) {
        const auto found = positionOf.constFind(old.apiName);
        // No match when the name is absent from the new list or its slot was used by an earlier
        // stored duplicate; the stored entry then stays as it was.
        std::optional<Achievement>* match = found != positionOf.constEnd() ? &fresh[size_t(*found)] : nullptr;
        if (!match || !*match) {
            merged.append(old);
            continue;
        }
        merged.append(mergeEntry(sticky, old, **match));
        // Emptying the slot keeps it from being appended below. Example: new [A1, B, A2] and
        // stored [C, A] give [C, A merged with A2, B].
        match->reset();
    }
    for (const std::optional<Achievement>& left : fresh) {
        if (left)
            merged.append(*left);
    }

    GameSnapshot result;
    result.appId = appId;
    result.gameName = gameName.isEmpty() ? stored->gameName : gameName;
    result.achievements = std::move(merged);
    result.updatedAt = updatedAt;
    result.source = stored->source;
    // A writer without an account cannot say whose list this is; the stored owner
    // (and with it the stored completion) must not be wiped by it.
    result.ownerSteamId = owner.isEmpty() ? stored->ownerSteamId : std::optional<QString>(owner);
    return result;
}

GameSnapshot verifyCompletion(const GameSnapshot& snapshot, const ReferenceNames& referenceNames,
                              const std::optional<CompletionProof>& kept)
{
    if (!referenceNames)
        return withCompletion(snapshot, kept);
    // On an empty set the all-unlocked test below would pass trivially, so it gives no proof.
    if (referenceNames->isEmpty() || !isKnown(snapshot.ownerSteamId))
        return withCompletion(snapshot, std::nullopt);
    QSet<QString> unlocked;
    unlocked.reserve(snapshot.achievements.size());
    for (const Achievement& achievement : snapshot.achievements) {
        if (achievement.unlocked)
            unlocked.insert(achievement.apiName);
    }
    const bool complete = std::all_of(referenceNames->cbegin(), referenceNames->cend(),
                                      [&](const QString& name) { return unlocked.contains(name); });
    if (!complete)
        return withCompletion(snapshot, std::nullopt);
    // The proof counts the reference names: 50 names, all unlocked, give a count of 50.
    return withCompletion(snapshot, CompletionProof{snapshot.updatedAt, int(referenceNames->size())});
}

GameSnapshot withCompletion(GameSnapshot snapshot, std::optional<CompletionProof> completion)
{
    snapshot.completion = std::move(completion);
    return snapshot;
}

bool isOtherOwner(const GameSnapshot& stored, const QString& owner)
{
    return isKnown(stored.ownerSteamId) && !owner.isEmpty() && *stored.ownerSteamId != owner;
}

int unlockedCount(const GameSnapshot& snapshot)
{
    return int(std::count_if(snapshot.achievements.cbegin(), snapshot.achievements.cend(),
                             [](const Achievement& achievement) { return achievement.unlocked; }));
}

} // namespace kestrovin
