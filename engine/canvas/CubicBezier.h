#pragma once

#include <QtGlobal>

namespace kestrovin {

// An easing curve from (0, 0) to (1, 1) through the control points (x1, y1) and
// (x2, y2). transform(t) treats t as the curve's x and answers its y, so a y above 1
// (an overshooting curve) comes back as it is.
class CubicBezier {
public:
    constexpr CubicBezier(qreal x1, qreal y1, qreal x2, qreal y2)
        : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2)
    {
    }

    // t is clamped to 0..1; both ends answer exactly 0 and 1.
    qreal transform(qreal t) const;

    static const CubicBezier easeInOut; // (0.42, 0, 0.58, 1)
    static const CubicBezier easeOut;   // (0, 0, 0.58, 1)

private:
    static qreal evaluate(qreal a, qreal b, qreal s);
    static qreal slope(qreal a, qreal b, qreal s);
    qreal parameterForX(qreal x) const;

    qreal m_x1;
    qreal m_y1;
    qreal m_x2;
    qreal m_y2;
};

} // namespace kestrovin
