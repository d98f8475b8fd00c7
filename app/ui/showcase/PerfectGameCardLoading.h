#pragma once

#include "app/steam/online/StoreItem.h"
#include "app/ui/showcase/PerfectGameCardData.h"
#include "app/ui/showcase/UiImages.h"

#include <memory>

namespace kestrovin {

// The card data of one game; its identity (the pointer) tells one result of the holder
// from a separately loaded equal one. Kept only while the card's preview listens: its
// images go with the last listener.
using PerfectGameCardDataPtr = std::shared_ptr<const PerfectGameCardData>;
extern const DiscardedFamily<AsyncProvider<PerfectGameCardDataPtr>> perfectGameCardDataProvider;

QCoro::Task<PerfectGameCardDataPtr> loadPerfectGameCardData(Ref ref, int appId);

// One image of the card, or none: none for no source, on any failure, and when the
// holder's build was replaced or discarded meanwhile (the image is dropped then).
QCoro::Task<std::optional<QImage>> loadCardImage(Ref ref, UiImageLoader loader, std::optional<UiImageSource> source);
// The capsule: the store's capsule, the library-cache cover, the store's header.
QCoro::Task<std::optional<QImage>> loadCardCapsule(Ref ref, UiImageLoader loader, std::optional<StoreItem> item,
                                                   int appId);
// The backdrop: the store's hero, the library-cache hero, the store's header.
QCoro::Task<std::optional<QImage>> loadCardHero(Ref ref, UiImageLoader loader, std::optional<StoreItem> item,
                                                int appId);
// An achievement's icon: the library-cache file, else the Steam CDN; none without a name.
QCoro::Task<std::optional<QImage>> loadAchievementIcon(Ref ref, UiImageLoader loader, int appId,
                                                       std::optional<QString> iconName);
// The local playtime when at least a minute, else the library list's, else none.
QCoro::Task<std::optional<qint64>> loadPlaytimeMinutes(Ref ref, int appId);

} // namespace kestrovin
