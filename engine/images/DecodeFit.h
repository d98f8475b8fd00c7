#pragma once

namespace kestrovin {

// How an image is sized to a decode bound. `within` fits the whole image inside the
// bound, as a picture shown whole needs; `cover` makes it just large enough to reach
// every side of the bound, as a picture cropped to fill a box needs (scaled down to
// the bound, never smaller than it is drawn).
enum class DecodeFit { within, cover };

} // namespace kestrovin
