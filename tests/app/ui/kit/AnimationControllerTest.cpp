/*
 * These tests drive AnimationController with a virtual clock instead of real time, so each advance
 * moves the animation a known amount. They check a forward run with its single completion, a
 * repeating run that bounces between 0 and 1, and animateTo from a middle value.
 */
#include "app/ui/kit/AnimationController.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using namespace std::chrono_literals;

namespace {

class AnimationControllerTest : public ::testing::Test {
protected:
    // m_clock is declared first so it exists before m_override is built from it.
    VirtualClock m_clock;
    ClockOverride m_override{m_clock};
};

// The value is elapsed time over duration, so 496 ms of 1000 ms gives 0.496. After 992 ms, the
// next 16 ms frame passes the end: the value clamps to 1 and completed fires once. More time does
// not fire it again.
TEST_F(AnimationControllerTest, ForwardRunsToOneAndCompletesOnce)
{
    AnimationController controller(1000ms);
    int completed = 0;
    QObject::connect(&controller, &AnimationController::completed, [&completed] { ++completed; });
    controller.forward();
    EXPECT_EQ(controller.value(), 0);
    m_clock.advance(496ms);
    EXPECT_NEAR(controller.value(), 0.496, 1e-9);
    m_clock.advance(496ms);
    EXPECT_NEAR(controller.value(), 0.992, 1e-9);
    m_clock.advance(16ms); // the first frame past the end
    EXPECT_EQ(controller.value(), 1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(controller.isAnimating());
    m_clock.advance(1000ms);
    EXPECT_EQ(completed, 1);
}

TEST_F(AnimationControllerTest, RepeatGoesBackAndForthForEver)
{
    AnimationController controller(1000ms);
    controller.repeat(true);
    // Frames come every 16 ms: 256, 1024, 2016 and 2496 ms in.
    const std::pair<int, qreal> rows[] = {{256, 0.256}, {768, 1.0 - 0.024}, {992, 0.016}, {480, 0.496}};
    for (const auto& [step, value] : rows) {
        m_clock.advance(std::chrono::milliseconds(step));
        EXPECT_NEAR(controller.value(), value, 1e-9) << step;
    }
    EXPECT_TRUE(controller.isAnimating());
}

// Going from 0.5 to 1 is half the full range, so it takes half of 160 ms. At 80 ms the animation
// is already at 1 and stopped.
TEST_F(AnimationControllerTest, AnimateToTakesItsShareOfTheDuration)
{
    AnimationController controller(160ms);
    controller.setValue(0.5);
    controller.animateTo(1);
    m_clock.advance(80ms);
    EXPECT_EQ(controller.value(), 1);
    EXPECT_FALSE(controller.isAnimating());
}

} // namespace
