#include "app/ui/shell/UnlockToastTransform.h"

#include "engine/canvas/CubicBezier.h"

#include <algorithm>

namespace kestrovin {

namespace {

// A back-out curve: it passes 1 on the way and settles there.
constexpr CubicBezier entryCurve(0.175, 0.885, 0.32, 1.275);

} // namespace

UnlockToastTransform unlockToastTransform(qreal t)
{
    qreal opacity = 1;
    if (t < 0.1)
        opacity = t / 0.1;
    else if (t > 0.88)
        opacity = 1 - (t - 0.88) / 0.12;
    const qreal e = entryCurve.transform(std::clamp(t / 0.1, 0.0, 1.0));
    return UnlockToastTransform{std::clamp(opacity, 0.0, 1.0), 0.92 + 0.08 * e, (1 - e) * -36};
}

} // namespace kestrovin
