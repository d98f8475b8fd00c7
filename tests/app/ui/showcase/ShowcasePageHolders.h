#pragma once

#include "app/core/ImageCacheHolder.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/follow/AccountPrivate.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/showcase/ShowcaseResultDialog.h"
#include "engine/images/ImageCache.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Overrides.h"
#include "engine/state/ValueProvider.h"

#include <QApplication>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Shared by the Showcase page's tests and its memory benchmark.
namespace kestrovin::test {

// `count` platinum games with app ids from `firstAppId` on, named "<prefix> <index>".
inline QList<OwnedGame> numberedGames(int count, int firstAppId, const QString& prefix)
{
    QList<OwnedGame> games;
    for (int i = 0; i < count; ++i) {
        OwnedGame game;
        game.appid = firstAppId + i;
        game.name = QStringLiteral("%1 %2").arg(prefix).arg(i);
        games << game;
    }
    return games;
}

// The showcase dialogs on screen.
inline QList<ShowcaseResultDialog*> shownShowcaseResults()
{
    QList<ShowcaseResultDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ShowcaseResultDialog*>(widget); dialog && dialog->isVisible())
            dialogs << dialog;
    return dialogs;
}

// The holders the Showcase page reads, for a page over real cover files: a fixed
// platinum list (also the library), a public profile, each game's store item from
// `storeItemOf`, and a fresh image cache in `cacheFolder`. The cover loading, the
// texture and the painting stay the app's own. `tuneCache` may change the cache's options.
inline Overrides showcasePageHolders(QList<OwnedGame> platinums, std::function<StoreItem(int)> storeItemOf,
                                     QString cacheFolder,
                                     std::function<void(ImageCacheOptions&)> tuneCache = {})
{
    Overrides overrides;
    overrides
        .add(platinumGamesProvider, AsyncProvider<QList<OwnedGame>>([platinums](Ref) -> QCoro::Task<QList<OwnedGame>> {
                 co_return platinums;
             }))
        .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>([platinums](Ref) -> QCoro::Task<QList<OwnedGame>> {
                 co_return platinums;
             }))
        .add(accountPrivateProvider, ValueProvider<bool>([](Ref) { return false; }))
        .addFamily(storeItemProvider, AsyncFamily<std::optional<StoreItem>>(
                                          [storeItemOf](Ref, int appId) -> QCoro::Task<std::optional<StoreItem>> {
                                              co_return storeItemOf(appId);
                                          }))
        .add(imageCacheProvider, AsyncProvider<std::shared_ptr<ImageCache>>(
                                     [cacheFolder, tuneCache](Ref) -> QCoro::Task<std::shared_ptr<ImageCache>> {
                                         ImageCacheOptions options;
                                         options.folder = cacheFolder;
                                         if (tuneCache)
                                             tuneCache(options);
                                         co_return std::make_shared<ImageCache>(std::move(options));
                                     }));
    return overrides;
}

} // namespace kestrovin::test
