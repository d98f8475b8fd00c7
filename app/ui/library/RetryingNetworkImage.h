#pragma once

#include "app/ui/library/CoverPainting.h"
#include "app/ui/library/ImagePainter.h"
#include "engine/async/TimerHandle.h"
#include "engine/http/CancelToken.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace kestrovin {

class NetworkImageLoader;

// A downloaded image that tries its URL again when it fails. The first failure shows
// the fallback at once; 500 ms later the URL is evicted from both caches and loaded
// afresh, at most three loads in all, the fallback staying meanwhile. A load that
// succeeds fades in over 150 ms; a new drawn size loads it again at that size, the
// loaded image staying until the new one replaces it. Nothing runs on once the object is gone: its timer
// dies with it, its load is called off (a download nobody else waits for leaves the queue)
// and a load that ends later finds it gone.
class RetryingNetworkImage final : public ImagePainter {
public:
    enum class Phase { loading, loaded, failed };
    static constexpr int maxRetries = 2;
    static constexpr int retryDelayMs = 500;
    static constexpr int fadeMs = 150;

    using FallbackFactory = std::function<std::unique_ptr<ImagePainter>()>;

    RetryingNetworkImage(std::shared_ptr<NetworkImageLoader> loader, QString url, QSize decodeSize,
                         FallbackFactory makeFallback);
    ~RetryingNetworkImage() override;

    void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
    bool isAnimating() const override;
    void setDecodeSize(QSize size) override;
    std::optional<qreal> fadeOverBox() const override;
    void paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;

    Phase phase() const { return m_phase; }
    // Retries made so far.
    int attempt() const { return m_attempt; }
    // The key of the current load: the URL, "#" and the attempt.
    QString loadKey() const;
    const QImage& image() const { return m_image; }
    // 0 to 1 over the fade after a load.
    qreal opacity() const;
    ImagePainter* fallback() const { return m_fallback.get(); }

private:
    struct Alive {
        RetryingNetworkImage* self;
    };

    void startLoad();
    void reloadAtSize();
    // Starts a load, calling off the one it replaces once the new one waits.
    void load(std::function<void(QImage)> done);
    void loaded(QImage image);
    void failed();
    void showFallback();

    std::shared_ptr<NetworkImageLoader> m_loader;
    QString m_url;
    QSize m_decodeSize;
    FallbackFactory m_makeFallback;
    std::unique_ptr<ImagePainter> m_fallback;
    Phase m_phase = Phase::loading;
    int m_attempt = 0;
    QImage m_image;
    FittedCover m_fitted;
    qint64 m_loadedAtMs = 0;
    TimerHandle m_retryTimer;
    // Each load counts one up; an answer of an older one is dropped.
    int m_generation = 0;
    // Cancelled when the current load is no longer wanted.
    CancelToken m_waiting;
    std::shared_ptr<Alive> m_alive;
};

} // namespace kestrovin
