#include "app/ui/library/NetworkImageLoader.h"

namespace kestrovin {

namespace {

// Until the engine's image cache is wired in, every download fails, so each image
// shows the end of its fallback chain.
class UnavailableImageLoader final : public NetworkImageLoader {
public:
    QCoro::Task<QImage> load(QUrl, QSize) override { co_return QImage(); }
    QCoro::Task<> evict(QUrl) override { co_return; }
};

} // namespace

const ValueProvider<std::shared_ptr<NetworkImageLoader>> networkImageLoaderProvider([](Ref) {
    return std::shared_ptr<NetworkImageLoader>(std::make_shared<UnavailableImageLoader>());
});

} // namespace kestrovin
