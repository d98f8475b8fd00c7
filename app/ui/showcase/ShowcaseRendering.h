#pragma once

#include "app/ui/showcase/PerfectGameCard.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "engine/state/ValueProvider.h"

#include <functional>

namespace kestrovin {

// The painters the Showcase page and the card preview call: renderShowcaseCollage and
// paintPerfectGameCard. Holders, so that a test container can put failing or
// recording ones in their place.
using CollageRenderer = std::function<QCoro::Task<QByteArray>(CollageInputs)>;
using CardRenderer = std::function<QCoro::Task<QByteArray>(CardInputs)>;

extern const ValueProvider<CollageRenderer> collageRendererProvider;
extern const ValueProvider<CardRenderer> cardRendererProvider;

} // namespace kestrovin
