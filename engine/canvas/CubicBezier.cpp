#include "engine/canvas/CubicBezier.h"

#include <cmath>

namespace kestrovin {

const CubicBezier CubicBezier::easeInOut(0.42, 0.0, 0.58, 1.0);
const CubicBezier CubicBezier::easeOut(0.0, 0.0, 0.58, 1.0);

// One coordinate of the curve at parameter s, with the end points fixed at 0 and 1.
qreal CubicBezier::evaluate(qreal a, qreal b, qreal s)
{
    const qreal r = 1.0 - s;
    return 3.0 * r * r * s * a + 3.0 * r * s * s * b + s * s * s;
}

qreal CubicBezier::slope(qreal a, qreal b, qreal s)
{
    const qreal r = 1.0 - s;
    return 3.0 * r * r * a + 6.0 * r * s * (b - a) + 3.0 * s * s * (1.0 - b);
}

// x(s) is monotonic for control x values inside 0..1, so Newton's method from a good
// start usually lands in a few steps; bisection takes over where the slope is flat.
qreal CubicBezier::parameterForX(qreal x) const
{
    constexpr qreal tolerance = 1e-7;
    qreal s = x;
    for (int i = 0; i < 8; ++i) {
        const qreal error = evaluate(m_x1, m_x2, s) - x;
        if (std::abs(error) < tolerance)
            return s;
        const qreal d = slope(m_x1, m_x2, s);
        if (std::abs(d) < 1e-6)
            break;
        s -= error / d;
        if (s < 0.0 || s > 1.0)
            break;
    }
    qreal low = 0.0;
    qreal high = 1.0;
    s = x;
    for (int i = 0; i < 64; ++i) {
        const qreal value = evaluate(m_x1, m_x2, s);
        if (std::abs(value - x) < tolerance)
            break;
        if (value < x)
            low = s;
        else
            high = s;
        s = (low + high) / 2.0;
    }
    return s;
}

qreal CubicBezier::transform(qreal t) const
{
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    return evaluate(m_y1, m_y2, parameterForX(t));
}

} // namespace kestrovin
