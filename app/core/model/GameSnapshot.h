#pragma once

#include "app/core/OrderedJson.h"
#include "app/core/model/Achievement.h"
#include "app/core/model/CompletionProof.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// The stored achievement state of one game.
struct GameSnapshot {
    int appId = 0;
    QString gameName;
    QList<Achievement> achievements; // in stored order
    qint64 updatedAt = 0; // Unix seconds
    QString source; // origin of the list, set by the sync
    std::optional<QString> ownerSteamId; // SteamID64
    std::optional<CompletionProof> completion;

    // A given value replaces its field; an absent one keeps the old value.
    struct Changes {
        std::optional<int> appId = {};
        std::optional<QString> gameName = {};
        std::optional<QList<Achievement>> achievements = {};
        std::optional<qint64> updatedAt = {};
        std::optional<QString> source = {};
        std::optional<QString> ownerSteamId = {};
        std::optional<CompletionProof> completion = {};
    };
    GameSnapshot copyWith(const Changes& changes) const;

    friend bool operator==(const GameSnapshot&, const GameSnapshot&) = default;
};

size_t qHash(const GameSnapshot& snapshot, size_t seed = 0);

// When the stored snapshot was last written, none when nothing is stored: what a writer
// saw, so that it can leave alone a game another writer stored since.
inline std::optional<qint64> updatedAtOf(const std::optional<GameSnapshot>& snapshot)
{
    return snapshot ? std::optional<qint64>(snapshot->updatedAt) : std::nullopt;
}

// Throws JsonFormatError; an achievement or completion that is not an object fails the
// whole snapshot.
GameSnapshot snapshotFromJson(const QJsonObject& object);
OrderedJson snapshotToJson(const GameSnapshot& snapshot);
// The members of snapshotToJson's object, written straight into an object `out` has open
// (so a file can put its own members first). The text is the same as through the tree,
// without building it: a game can have thousands of achievements.
void writeSnapshotMembers(CompactJsonWriter& out, const GameSnapshot& snapshot);
// A capacity hint for the text of a snapshot, so its buffer is not regrown.
qsizetype expectedSnapshotJsonSize(const GameSnapshot& snapshot);

} // namespace kestrovin
