/*
 * Puts the two painters into holders that return the real collage and card renderers.
 */
#include "app/ui/showcase/ShowcaseRendering.h"

namespace kestrovin {

const ValueProvider<CollageRenderer> collageRendererProvider([](Ref) -> CollageRenderer {
    // The ref is unused, so nothing is watched.
    return [](CollageInputs inputs) { return renderShowcaseCollage(std::move(inputs)); };
});

const ValueProvider<CardRenderer> cardRendererProvider([](Ref) -> CardRenderer {
    return [](CardInputs inputs) { return paintPerfectGameCard(std::move(inputs)); };
});

} // namespace kestrovin
