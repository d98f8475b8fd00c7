#pragma once

#include "app/core/model/Achievement.h"
#include "app/core/model/CompletionProof.h"
#include "app/core/model/GameSnapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrovin {

// The API names a game must have unlocked to count as complete, or none when the
// writer does not know them (then a stored completion is carried over as it is).
using ReferenceNames = std::optional<QSet<QString>>;

// Folds a newly read achievement list into the stored snapshot of the same game.
// Stored entries keep their place, texts, hidden flags and icons and are never
// dropped; new entries are appended in the new list's order. With `sticky`, an
// unlock once stored stays unlocked with its first known time. The stored source
// wins over `source`, which only names a snapshot created here. An empty `owner`
// (a writer that knows no account) keeps the stored owner. The result has no
// completion; see verifyCompletion.
GameSnapshot mergeSnapshot(bool sticky, int appId, const QString& source, const std::optional<GameSnapshot>& stored,
                           const QString& gameName, const QString& owner, const QList<Achievement>& achievements,
                           qint64 updatedAt);

// The snapshot with its completion decided: `kept` when the reference names are
// unknown; none when they are empty or the snapshot has no owner; else a proof dated
// by the snapshot's `updatedAt` when every reference name is unlocked.
GameSnapshot verifyCompletion(const GameSnapshot& snapshot, const ReferenceNames& referenceNames,
                              const std::optional<CompletionProof>& kept);

// The snapshot with exactly this completion, absent included.
GameSnapshot withCompletion(GameSnapshot snapshot, std::optional<CompletionProof> completion);

// Both accounts known and different: the stored list is another player's.
bool isOtherOwner(const GameSnapshot& stored, const QString& owner);

int unlockedCount(const GameSnapshot& snapshot);

} // namespace kestrovin
