#pragma once

#include "app/ui/library/GameImageChoice.h"
#include "app/ui/library/ImagePainter.h"

#include <QSize>

#include <memory>

namespace kestrovin {

class Container;
class HolderWatcher;
class NetworkImageLoader;

// What every game image needs to load: the holders, the image loader and the size it
// is drawn at (in device pixels), which is the size it is decoded to.
struct GameImageContext {
    Container* container = nullptr;
    std::shared_ptr<NetworkImageLoader> loader;
    QSize decodeSize;
};

// The context on a container with its image loader.
GameImageContext gameImageContext(Container& container, QSize decodeSize);

// A game image that follows the app's store item: a file, a download or its fallback,
// chosen again whenever the store item changes (see chooseGameImage).
class StoreItemImage : public ImagePainter {
public:
    ~StoreItemImage() override;

    void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
    bool isAnimating() const override;
    void setDecodeSize(QSize size) override;
    std::optional<qreal> fadeOverBox() const override;
    void paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;

    int appId() const { return m_appId; }
    const GameImageChoice& choice() const { return m_choice; }
    // What shows now: a FileCoverImage, RetryingNetworkImage, the fallback element, or
    // none for the plain box.
    ImagePainter* shown() const { return m_shown.get(); }

protected:
    StoreItemImage(GameImageContext context, int appId, GameImageElement element);
    virtual std::unique_ptr<ImagePainter> makeFallback() const = 0;
    const GameImageContext& context() const { return m_context; }

    // Called by the concrete classes once they are complete.
    void start();

private:
    void refresh();

    GameImageContext m_context;
    int m_appId;
    GameImageElement m_element;
    GameImageChoice m_choice;
    bool m_hasChoice = false;
    std::unique_ptr<ImagePainter> m_shown;
    std::unique_ptr<HolderWatcher> m_watcher;
};

// The 2:3 capsule; the header image when there is none.
class GameCover final : public StoreItemImage {
public:
    GameCover(GameImageContext context, int appId);

protected:
    std::unique_ptr<ImagePainter> makeFallback() const override;
};

// The wide header; the placeholder when there is none.
class GameHeaderImage final : public StoreItemImage {
public:
    GameHeaderImage(GameImageContext context, int appId);

protected:
    std::unique_ptr<ImagePainter> makeFallback() const override;
};

// The hero artwork; the library-cache hero when there is none.
class GameHeroImage final : public StoreItemImage {
public:
    GameHeroImage(GameImageContext context, int appId);

protected:
    std::unique_ptr<ImagePainter> makeFallback() const override;
};

// Steam's library-cache hero file of the app; the header image when there is none or
// it does not decode.
class LibraryHeroImage final : public ImagePainter {
public:
    LibraryHeroImage(GameImageContext context, int appId);
    ~LibraryHeroImage() override;

    void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
    bool isAnimating() const override;
    void setDecodeSize(QSize size) override;
    std::optional<qreal> fadeOverBox() const override;
    void paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
    ImagePainter* shown() const { return m_shown.get(); }

private:
    void refresh();

    GameImageContext m_context;
    int m_appId;
    std::optional<QString> m_file;
    bool m_hasChoice = false;
    std::unique_ptr<ImagePainter> m_shown;
    std::unique_ptr<HolderWatcher> m_watcher;
};

} // namespace kestrovin
