#pragma once

#include "app/content/GameContent.h"
#include "app/core/model/Achievement.h"
#include "app/core/model/OwnedGame.h"
#include "app/steam/local/InstalledGame.h"
#include "app/sync/loader/AchievementRow.h"
#include "app/sync/loader/GameDataLoadResult.h"
#include "app/sync/loader/GameDataLoader.h"
#include "app/sync/loader/StepTimings.h"
#include "engine/async/Clock.h"
#include "engine/async/TimeLimit.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrovin {

// One load of a game: the list from the best source (or the snapshot cache), its
// content, rarity, catalog descriptions and name. The list and the content are awaited
// in full; rarity, catalog and name get the loader's step limit from then on, and a
// step that misses it keeps running with its value dropped. Logs one "[roadmap] timing"
// line whatever happens. Throws only when no list is to be had: the outside failure a
// source reported, else GameDataStateError.
QCoro::Task<GameDataLoadResult> loadGameData(GameDataLoader loader, int appId, QList<InstalledGame> installedGames,
                                             bool running, QFuture<QList<OwnedGame>> ownedGames);

// Awaits `step` and appends (label, time taken) to `timings` when it ends, also when
// it fails; then answers its value or rethrows its failure.
template<typename T>
QCoro::Task<T> runTimedStep(QCoro::Task<T> step, QString label, std::shared_ptr<StepTimings> timings)
{
    const qint64 startMs = Clock::current().monotonicMs();
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(step));
    } catch (...) {
        failure = std::current_exception();
    }
    timings->append(std::move(label), Clock::Duration(Clock::current().monotonicMs() - startMs));
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*value);
}

// The future's value when it ends within `limit` (counted from this call), else
// `fallback` once the limit has passed; the late work runs on and its result is dropped.
template<typename T>
QCoro::Task<T> timeoutWithFallback(QFuture<T> future, Clock::Duration limit, T fallback)
{
    return withTimeLimit(std::move(future), limit, std::move(fallback));
}

// "label=<ms>ms" per step, whole milliseconds, joined by single blanks in list order.
QString formatStepTimings(const StepTimings& timings);

// The name of the first installed game with this app id and a name, else that of the
// owned game, else the app id written in decimal.
QCoro::Task<QString> resolveGameName(int appId, QList<InstalledGame> installedGames,
                                     QFuture<QList<OwnedGame>> ownedGames);

// One row per achievement, in list order: the achievement's own description (else the
// catalog's), its global percentage, and the curated tags, unverified tags, hint and
// self-explanatory mark of its content entry.
QList<AchievementRow> buildAchievementRows(const QList<Achievement>& achievements,
                                           const std::optional<GameContent>& content,
                                           const QHash<QString, QString>& catalogDescriptions,
                                           const QHash<QString, double>& rarity);

} // namespace kestrovin
