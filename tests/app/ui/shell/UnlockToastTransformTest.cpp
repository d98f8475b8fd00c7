#include "app/ui/shell/UnlockToastTransform.h"

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

TEST(UnlockToastTransform, Table)
{
    // e is the entry curve at t / 0.1: 0 at the start, past 1 halfway in, then 1.
    struct Row {
        qreal t;
        qreal opacity;
        qreal scale;
        qreal dy;
    };
    const qreal eHalf = 1.06755; // the curve at 0.5, overshooting
    const Row rows[] = {
        {0, 0, 0.92, -36},
        {0.05, 0.5, 0.92 + 0.08 * eHalf, (1 - eHalf) * -36},
        {0.1, 1, 1, 0},
        {0.5, 1, 1, 0},
        {0.88, 1, 1, 0},
        {0.94, 0.5, 1, 0},
        {1, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        const UnlockToastTransform at = unlockToastTransform(row.t);
        EXPECT_NEAR(at.opacity, row.opacity, 1e-9);
        EXPECT_NEAR(at.scale, row.scale, 1e-3);
        EXPECT_NEAR(at.dy, row.dy, 0.05);
    }
    // Passes below its place on the way in.
    EXPECT_GT(unlockToastTransform(0.05).dy, 0);
}

} // namespace
