/*
 * Factory functions for the header's hero art, cover, content badge and running badge, each built
 * from the container and the app id. The art and cover wrap an image loader in a GameImageView;
 * the returned widgets have no parent, so the caller must give them one.
 */
#include "app/ui/game/GameHeaderImages.h"

#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/library/ContentBadge.h"
#include "app/ui/library/GameCoverHero.h"
#include "app/ui/library/GameImageView.h"
#include "app/ui/library/GameImages.h"
#include "app/ui/kit/PlayingNowBadge.h"

namespace kestrovin {

namespace {

// Corner radius of the cover image, in pixels.
constexpr qreal coverRadius = 6;
// The hero is drawn across the page's width; decoded at a size that covers wide windows.
constexpr QSize heroDecodeSize{1920, 620};

} // namespace

QWidget* makeGameHeroImage(Container& container, int appId)
{
    return new GameImageView(std::make_unique<GameHeroImage>(gameImageContext(container, heroDecodeSize), appId));
}

QWidget* makeGameHeaderCover(Container& container, int appId)
{
    // The cover decodes at twice the size it is shown at, 264 by 396 for a 132 by 198 box, and is
    // then wrapped in a GameCoverHero.
    auto* cover = new GameImageView(
        std::make_unique<GameCover>(gameImageContext(container, GameHeaderContent::coverSize * 2), appId), coverRadius);
    return new GameCoverHero(appId, cover);
}

QWidget* makeContentBadge(Container& container, int appId)
{
    return new ContentBadge(container, appId, true);
}

QWidget* makeRunningBadge()
{
    return new PlayingNowBadge(false);
}

} // namespace kestrovin
