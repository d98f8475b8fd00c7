/*
 * Shared ground for the library tests: a gtest printer for OwnedGame, two account ids, builders
 * for owned and installed games, and two canned failures. It also holds a scripted fake of the
 * owned-games request and LibraryFixture, which joins a temporary support folder, a snapshot
 * cache, that fake and a local snapshot. FakeOwnedGames keeps its script, gate and counters in one
 * shared State. The fetch functions it hands out therefore act on the same state the test scripts,
 * holds and releases through the object.
 */
#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/steam/local/LocalSteamSnapshot.h"
#include "app/sync/library/LibraryCacheFile.h"
#include "app/sync/library/LibraryListService.h"
#include "app/sync/cache/SnapshotCache.h"
#include "engine/http/HttpFailure.h"
#include "tests/support/FakeStandardDirs.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"
#include "tests/support/Await.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <deque>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <variant>

namespace kestrovin {

// Lets gtest print an OwnedGame as its compact JSON in failure messages. It sits in the type's
// namespace so argument-dependent lookup finds it.
inline void PrintTo(const OwnedGame& game, std::ostream* out)
{
    *out << ownedGameToJson(game).toCompactJson().toStdString();
}

} // namespace kestrovin

namespace kestrovin::test {

// X is the fixture's current account by default, and Y serves as some other account.
inline const QString X = QStringLiteral("76561197960287930");
inline const QString Y = QStringLiteral("76561197960287931");

inline OwnedGame owned(int appId, qint64 playtime, bool stats = true)
{
    return OwnedGame{appId, QStringLiteral("Game %1").arg(appId), playtime, stats};
}

inline QList<int> appIdsOf(const QList<OwnedGame>& games)
{
    QList<int> ids;
    for (const OwnedGame& game : games)
        ids.append(game.appid);
    return ids;
}

// `count` owned games with stats, most played first.
inline QList<OwnedGame> ownedList(int count, int firstAppId = 100)
{
    // Playtime falls by one per game from 1000: ownedList(3) gives app ids 100, 101 and 102 with
    // playtimes 1000, 999 and 998.
    QList<OwnedGame> games;
    for (int i = 0; i < count; ++i)
        games.append(owned(firstAppId + i, 1000 - i));
    return games;
}

// A null name becomes Installed <appId>, while an empty but non-null name is kept empty.
inline InstalledGame installed(qint64 appId, std::optional<qint64> lastPlayed, QString name = {})
{
    return InstalledGame{appId, name.isNull() ? QStringLiteral("Installed %1").arg(appId) : name, std::nullopt,
                         lastPlayed};
}

inline std::exception_ptr transportFailure()
{
    HttpRequest request;
    request.path = QStringLiteral("/IPlayerService/GetOwnedGames/v1");
    return std::make_exception_ptr(
        HttpFailure(HttpFailureKind::connectionError, request, std::nullopt, QStringLiteral("connection refused")));
}
inline const QString transportMessage = QStringLiteral("GET /IPlayerService/GetOwnedGames/v1: connection refused");

inline std::exception_ptr otherFailure()
{
    return std::make_exception_ptr(std::runtime_error("unexpected answer shape"));
}

// The Web API's owned-games request, answering what the test scripts, in order. While
// held, calls wait until release().
class FakeOwnedGames {
public:
    using Answer = std::variant<QList<OwnedGame>, std::exception_ptr>;

    void script(Answer answer) { m_state->answers.push_back(std::move(answer)); }
    // Calls that start while the gate is set wait on its future.
    void hold()
    {
        m_state->gate = std::make_shared<QPromise<void>>();
        m_state->gate->start();
    }
    void release()
    {
        // Clears the gate before finishing it, so later calls run straight through. Without a
        // hold, nothing happens.
        if (const auto gate = std::exchange(m_state->gate, nullptr))
            gate->finish();
    }
    // calls counts entries and answered counts those past the gate, so a gap between the two means
    // calls are still waiting.
    int calls() const { return m_state->calls; }
    int answered() const { return m_state->answered; }

    std::function<QCoro::Task<QList<OwnedGame>>()> fetch() const
    {
        return [state = m_state]() { return answer(state); };
    }

private:
    struct State {
        std::deque<Answer> answers;
        std::shared_ptr<QPromise<void>> gate;
        int calls = 0;
        int answered = 0;
    };

    static QCoro::Task<QList<OwnedGame>> answer(std::shared_ptr<State> state)
    {
        ++state->calls;
        if (state->gate) {
            // The call keeps its own future because release() resets the shared gate while the
            // call waits.
            QFuture<void> opened = state->gate->future();
            co_await opened;
        }
        // Counted before the script is checked, so a call that finds no answer or meets a scripted
        // failure still counts as answered.
        ++state->answered;
        if (state->answers.empty())
            throw std::logic_error("no owned-games answer scripted");
        Answer next = std::move(state->answers.front());
        state->answers.pop_front();
        if (auto* failure = std::get_if<std::exception_ptr>(&next))
            std::rethrow_exception(*failure);
        co_return std::get<QList<OwnedGame>>(std::move(next));
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A support folder in a temporary folder, the snapshot cache, a scripted Web API and a
// local snapshot the test fills in.
class LibraryFixture {
public:
    LibraryListService service() const { return LibraryListService{cache, web.fetch(), local, steamId}; }

    // withSchema records ten schema achievements for the game, and false leaves it without a
    // schema count.
    void addInstalled(InstalledGame game, bool withSchema = true)
    {
        if (withSchema)
            local.schemaAchievementCounts.insert(game.appId, 10);
        local.installedGames.append(std::move(game));
    }

    QString libraryPath() const { return dirs.file(QStringLiteral("ach_cache/_library.acp")); }
    void storeLibrary(const QList<OwnedGame>& games, const QString& owner)
    {
        await(writeCachedLibrary(cache, games, owner));
    }
    // Reads as the fixture's current account, so a list stored for another owner reads as a miss.
    std::optional<QList<OwnedGame>> storedLibrary() { return await(readCachedLibrary(cache, steamId)); }
    // A folder where the temporary file goes: every write of the list fails.
    void blockLibraryWrites() { QDir().mkpath(libraryPath() + QStringLiteral(".tmp/inside")); }

    FakeStandardDirs dirs;
    std::shared_ptr<SnapshotCache> cache = std::make_shared<SnapshotCache>();
    FakeOwnedGames web;
    LocalSteamSnapshot local;
    QString steamId = X;
};

} // namespace kestrovin::test
