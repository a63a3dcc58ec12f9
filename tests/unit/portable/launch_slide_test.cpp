/*
 * Checks LaunchSlideSteps, which turns a starting top coordinate into window positions with waits.
 * It makes ten rises of 5 pixels at 30 ms each. Then come drops of 30 pixels at 8 ms each, which
 * continue while the top is still below 600.
 */
#include "launch_slide.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchSlideSteps, UpByFiftyThenDownPastTheWindow) {
    const std::vector<SlideStep> steps = LaunchSlideSteps(40);
    ASSERT_EQ(steps.size(), 10u + 21u);
    for (int i = 0; i < 10; ++i) {
        // The first step is already 5 above the start, so from 40 the rise ends at 40 − 50 = −10.
        EXPECT_EQ(steps[i].top, 35 - 5 * i) << i;
        EXPECT_EQ(steps[i].wait_ms, 30) << i;
    }
    EXPECT_EQ(steps[9].top, -10);
    for (size_t i = 10; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].top, steps[i - 1].top + 30) << i;
        EXPECT_EQ(steps[i].wait_ms, 8) << i;
    }
    // Twenty-one drops of 30 take −10 to 620, the first value not below 600.
    EXPECT_EQ(steps.back().top, 620);
}

TEST(LaunchSlideSteps, StartingLowGoesDownOnlyAfterTheRise) {
    // At 600 after the rise no step down follows; one pixel higher, one step of 30 does.
    EXPECT_EQ(LaunchSlideSteps(650).size(), 10u);
    EXPECT_EQ(LaunchSlideSteps(650).back().top, 600);
    // 649 − 50 = 599 is below 600, so one drop follows, to 629.
    EXPECT_EQ(LaunchSlideSteps(649).back().top, 629);
}

}  // namespace
