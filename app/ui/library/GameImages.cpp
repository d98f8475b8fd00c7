/*
 * Builds the chain of game image painters. StoreItemImage watches a game's store item, picks a
 * source with chooseGameImage, builds a file, network or fallback painter and forwards its change
 * notices. Each subclass supplies its fallback: a cover falls back to a header image, a header to
 * the placeholder, and a hero to the library-cache hero, which itself falls back to the header.
 * Decode-size changes pass down the chain and into the context, so fallbacks made later use the
 * new size.
 */
#include "app/ui/library/GameImages.h"

#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/ui/library/CoverPainting.h"
#include "app/ui/library/CoverPlaceholder.h"
#include "app/ui/library/FileCoverImage.h"
#include "app/ui/library/NetworkImageLoader.h"
#include "app/ui/library/RetryingNetworkImage.h"
#include "engine/state/HolderWatcher.h"

namespace kestrovin {

GameImageContext gameImageContext(Container& container, QSize decodeSize)
{
    // The loader is read once from the container, and every painter built from this context shares
    // it.
    return GameImageContext{&container, container.read(networkImageLoaderProvider), decodeSize};
}

StoreItemImage::StoreItemImage(GameImageContext context, int appId, GameImageElement element)
    : m_context(std::move(context))
    , m_appId(appId)
    , m_element(element)
{
}

StoreItemImage::~StoreItemImage() = default;

void StoreItemImage::start()
{
    // The watcher is made here rather than in the constructor because refresh calls makeFallback,
    // which is pure virtual until the subclass is fully constructed.
    m_watcher = std::make_unique<HolderWatcher>(*m_context.container, [this] { refresh(); }, nullptr);
    m_watcher->refreshNow();
}

void StoreItemImage::refresh()
{
    const GameImageChoice choice = chooseGameImage(m_element, m_watcher->watch(storeItemProvider(m_appId)));
    // m_hasChoice lets the first refresh build a painter even when the choice equals the default
    // one, a fallback with no source.
    if (m_hasChoice && choice == m_choice)
        return;
    m_hasChoice = true;
    m_choice = choice;
    // FileCoverImage calls this factory only after its first decode fails.
    auto fallback = [this] { return makeFallback(); };
    switch (choice.kind) {
    case GameImageChoice::Kind::file:
        // Assigning destroys the earlier painter; a pending decode of a replaced FileCoverImage
        // then finds its weak pointer expired.
        m_shown = std::make_unique<FileCoverImage>(m_context.loader, choice.source, m_context.decodeSize, fallback);
        break;
    case GameImageChoice::Kind::network:
        m_shown = std::make_unique<RetryingNetworkImage>(m_context.loader, choice.source, m_context.decodeSize, fallback);
        break;
    case GameImageChoice::Kind::fallback:
        m_shown = makeFallback();
        break;
    case GameImageChoice::Kind::mutedBox:
        // With no painter, paint and paintSettled draw the loading box.
        m_shown.reset();
        break;
    }
    if (m_shown)
        m_shown->setOnChanged([this] { changed(); });
    // The change is raised even when nothing is shown, so the view repaints the box.
    changed();
}

void StoreItemImage::paint(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    if (m_shown)
        m_shown->paint(painter, rect, colors);
    else
        paintLoadingBox(painter, rect, colors);
}

bool StoreItemImage::isAnimating() const
{
    return m_shown && m_shown->isAnimating();
}

std::optional<qreal> StoreItemImage::fadeOverBox() const
{
    return m_shown ? m_shown->fadeOverBox() : std::nullopt;
}

void StoreItemImage::paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    if (m_shown)
        m_shown->paintSettled(painter, rect, colors);
    else
        paintLoadingBox(painter, rect, colors);
}

void StoreItemImage::setDecodeSize(QSize size)
{
    if (size == m_context.decodeSize)
        return;
    // Fallbacks made from now on take the new size from the context.
    m_context.decodeSize = size;
    if (m_shown)
        m_shown->setDecodeSize(size);
}

GameCover::GameCover(GameImageContext context, int appId)
    : StoreItemImage(std::move(context), appId, GameImageElement::gameCover)
{
    start();
}

std::unique_ptr<ImagePainter> GameCover::makeFallback() const
{
    // The fallback is a new header-image element on the current context, so it watches the same
    // store item for its header URL.
    return std::make_unique<GameHeaderImage>(context(), appId());
}

GameHeaderImage::GameHeaderImage(GameImageContext context, int appId)
    : StoreItemImage(std::move(context), appId, GameImageElement::gameHeaderImage)
{
    start();
}

std::unique_ptr<ImagePainter> GameHeaderImage::makeFallback() const
{
    return std::make_unique<CoverPlaceholder>();
}

GameHeroImage::GameHeroImage(GameImageContext context, int appId)
    : StoreItemImage(std::move(context), appId, GameImageElement::gameHeroImage)
{
    start();
}

std::unique_ptr<ImagePainter> GameHeroImage::makeFallback() const
{
    // A missing hero URL hands over to a painter that reads Steam's library-cache hero file.
    return std::make_unique<LibraryHeroImage>(context(), appId());
}

LibraryHeroImage::LibraryHeroImage(GameImageContext context, int appId)
    : m_context(std::move(context))
    , m_appId(appId)
{
    m_watcher = std::make_unique<HolderWatcher>(*m_context.container, [this] { refresh(); }, nullptr);
    m_watcher->refreshNow();
}

LibraryHeroImage::~LibraryHeroImage() = default;

void LibraryHeroImage::refresh()
{
    const std::optional<QString> file = libraryHeroFileChoice(m_watcher->watch(libraryHeroFileProvider(m_appId)));
    // This is the same first-build guard as in StoreItemImage::refresh.
    if (m_hasChoice && file == m_file)
        return;
    m_hasChoice = true;
    m_file = file;
    // The fallback lambda captures copies of the context and app id, so it holds no pointer to
    // this.
    const GameImageContext context = m_context;
    const int appId = m_appId;
    if (file) {
        // An undecodable file falls back to the header image; no file at all goes straight to it.
        m_shown = std::make_unique<FileCoverImage>(m_context.loader, *file, m_context.decodeSize, [context, appId] {
            return std::make_unique<GameHeaderImage>(context, appId);
        });
    } else {
        m_shown = std::make_unique<GameHeaderImage>(context, appId);
    }
    m_shown->setOnChanged([this] { changed(); });
    changed();
}

void LibraryHeroImage::paint(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    // Both branches of refresh assign m_shown, which these forwards use without a check.
    m_shown->paint(painter, rect, colors);
}

bool LibraryHeroImage::isAnimating() const
{
    return m_shown->isAnimating();
}

std::optional<qreal> LibraryHeroImage::fadeOverBox() const
{
    return m_shown->fadeOverBox();
}

void LibraryHeroImage::paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors)
{
    m_shown->paintSettled(painter, rect, colors);
}

void LibraryHeroImage::setDecodeSize(QSize size)
{
    if (size == m_context.decodeSize)
        return;
    m_context.decodeSize = size;
    m_shown->setDecodeSize(size);
}

} // namespace kestrovin
