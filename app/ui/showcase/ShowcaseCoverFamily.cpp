/*
 * Sends each cover request to the family for its tile size; that family is made on first use and
 * keeps the tile size in its builder.
 */
#include "app/ui/showcase/ShowcaseCoverFamily.h"

namespace kestrovin {

ShowcaseCoverFamily::ShowcaseCoverFamily(Builder build)
    : m_build(std::move(build))
{
}

ShowcaseCoverFamily::Member ShowcaseCoverFamily::operator()(int appId, QSize tilePixels) const
{
    // operator[] adds an empty slot for a width and height not seen before; it is filled just
    // below.
    std::unique_ptr<SizeFamily>& family = m_families[{tilePixels.width(), tilePixels.height()}];
    if (!family) {
        family = std::make_unique<SizeFamily>([build = m_build, tilePixels](Ref ref, int memberAppId) {
            return build(std::move(ref), memberAppId, tilePixels);
        });
    }
    return (*family)(appId);
}

} // namespace kestrovin
