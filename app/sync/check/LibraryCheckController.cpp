#include "app/sync/check/LibraryCheckController.h"

#include "app/core/model/OwnedGame.h"
#include "app/sync/check/LibraryCheckHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/sync/cache/SnapshotCacheProvider.h"
#include "engine/state/Container.h"

#include <QCoro/QCoroFuture>
#include <QHash>

namespace kestrovin {

LibraryCheckController::~LibraryCheckController()
{
    // A run still under way has nobody left to report to.
    if (m_scan)
        m_scan->stop();
}

LibraryCheckState LibraryCheckController::build(Ref)
{
    return LibraryCheckState{};
}

QCoro::Task<> LibraryCheckController::runLibraryCheck()
{
    if (state().running)
        co_return;
    const LifeToken::Watch owner = m_life.watch();
    const Ref ref = this->ref();

    auto names = std::make_shared<QHash<int, QString>>();
    const LibraryScanFactory makeScan = ref.read(libraryScanFactoryProvider);
    std::shared_ptr<LibraryScan> scan = makeScan([names](int appId) { return names->value(appId); });
    m_scan = scan;
    setState(LibraryCheckState{std::nullopt, true});

    QSet<int> changed;
    std::shared_ptr<SnapshotCache> cache;
    std::exception_ptr failure;
    // One exit for every ending, so that a failure can never leave the check marked
    // running with a scan nobody can start again.
    try {
        cache = ref.read(snapshotCacheProvider);
        QList<int> appIds;
        // Without an account the scan ends at once; the library is not even asked for,
        // so no owned-games request goes out without a Steam id.
        if (!scan->steamId.isEmpty()) {
            QFuture<QList<OwnedGame>> library = ref.container().future(libraryGamesProvider);
            const QList<OwnedGame> games = co_await library;
            for (const OwnedGame& game : games) {
                names->insert(game.appid, game.name);
                appIds.append(game.appid);
            }
        }
        if (owner.alive()) {
            auto report = [this, owner, &changed](const LibraryScanProgress& event) {
                if (event.changedAppId)
                    changed.insert(*event.changedAppId);
                if (!owner.alive())
                    return false;
                setState(LibraryCheckState{event, !event.stop});
                return true;
            };
            QCoro::Task<> running = scanLibrary(scan, appIds, report);
            co_await std::move(running);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (owner.alive()) {
        if (m_scan == scan)
            m_scan.reset();
        setState(state().copyWith(false));
        if (cache)
            refreshAfterScan(this->ref(), *cache, changed);
    }
    // Whoever started the run logs its failure, once.
    if (failure)
        std::rethrow_exception(failure);
}

void LibraryCheckController::stopLibraryCheck()
{
    if (m_scan)
        m_scan->stop();
}

} // namespace kestrovin
