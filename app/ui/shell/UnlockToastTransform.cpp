#include "app/ui/shell/UnlockToastTransform.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace kestrovin {

namespace {

// A back-out curve: it passes 1 on the way and settles there.
const QEasingCurve& entryCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

UnlockToastTransform unlockToastTransform(qreal t)
{
    qreal opacity = 1;
    if (t < 0.1)
        opacity = t / 0.1;
    else if (t > 0.88)
        opacity = 1 - (t - 0.88) / 0.12;
    const qreal entry = std::clamp(t / 0.1, 0.0, 1.0);
    const qreal e = entry >= 1 ? 1.0 : entryCurve().valueForProgress(entry);
    return UnlockToastTransform{std::clamp(opacity, 0.0, 1.0), 0.92 + 0.08 * e, (1 - e) * -36};
}

} // namespace kestrovin
