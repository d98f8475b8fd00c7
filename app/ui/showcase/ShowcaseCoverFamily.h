#pragma once

#include "engine/state/AsyncProvider.h"
#include "engine/state/DiscardedFamily.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace kestrovin {

// The showcase's covers by game and by tile size: the member of (app id, tile pixels) is
// one game's cover decoded for a tile of that many device pixels, or none. Each tile
// size is a discarded family of its own, made on its first use and kept for the run (one
// small declaration per size a collage was made at), so a member goes with its last
// listener as any discarded member does. Used on the UI thread.
class ShowcaseCoverFamily {
public:
    using Member = Discarded<AsyncProvider<std::optional<QImage>>>;
    using Builder = std::function<QCoro::Task<std::optional<QImage>>(Ref, int, QSize)>;

    explicit ShowcaseCoverFamily(Builder build);

    Member operator()(int appId, QSize tilePixels) const;

private:
    using SizeFamily = DiscardedFamily<AsyncProvider<std::optional<QImage>>>;

    Builder m_build;
    mutable std::map<std::pair<int, int>, std::unique_ptr<SizeFamily>> m_families;
};

} // namespace kestrovin
