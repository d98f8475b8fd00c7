#pragma once

#include <QList>
#include <QString>

namespace kestrovin::test {

// One installed game of the end-to-end Steam home.
struct E2eGame {
    qint64 appId = 0;
    QString name;
    QString installDir;   // absolute path of its install folder
    QString iconName;     // the schema's icon hash, served by the fake CDN
    int achievements = 0;
    int unlocked = 0;
    qint64 lastUnlock = 0; // when the newest of its unlocks happened
    bool hasLibraryCover = false;
    bool hasStoreCover = true; // the store items name a library capsule and hero for it
    bool hasStoreHeader = true; // the store items name a header for it
    bool hasContent = false; // the content server holds hints and tags for it

    // When the achievement at that index was unlocked: a minute apart, the last at `lastUnlock`.
    qint64 unlockTime(int index) const { return lastUnlock - (unlocked - 1 - index) * 60; }
};

// The Steam folder of a player under the test's HOME: one account, two libraries, about
// forty installed games with manifests, playtimes, schemas and stats, and library-cache
// covers for some. The first game is complete.
class E2eSteamHome {
public:
    static constexpr quint64 steamId = 76561198000000042ull;
    static constexpr qint64 accountId = qint64(steamId - 76561197960265728ull);

    // A bench asks for a large library with `gameCount`, and for names of its own
    // (`namePrefix`, which also names the install folders) so that a game another
    // program on the machine runs from a "Harbor Game" folder is not taken for one of its.
    explicit E2eSteamHome(QString home, int gameCount = 40, const QString& namePrefix = QStringLiteral("Harbor Game"));

    void write();
    const QList<E2eGame>& games() const { return m_games; }
    // The game of that id, or null.
    const E2eGame* find(qint64 appId) const;

    // Rewrites a game's stats file with `unlocked` achievements, the newest unlocked at `time`.
    void writeStats(const E2eGame& game, int unlocked, qint64 time) const;
    // The player unlocks the game's next achievement at `time`: its stats file is
    // rewritten and the fake servers answer with the new unlock from then on.
    void unlockNext(qint64 appId, qint64 time);

private:
    QString m_home;
    QList<E2eGame> m_games;
};

} // namespace kestrovin::test
