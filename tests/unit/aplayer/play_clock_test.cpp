/*
 * Checks PlayClock as a millisecond position driven by times the caller passes in. It stands still
 * before Start and after Stop, and runs at a percent speed from the position held when the speed
 * changes. Set or Follow jumps it to a given value, which keeps running only if the clock runs.
 */
#include "play_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayClock, RunsOnlyWhileStartedAndKeepsItsPlaceWhenStopped) {
    PlayClock clock;
    EXPECT_EQ(clock.Now(1000), 0);
    clock.Start(1000);
    EXPECT_EQ(clock.Now(1500), 500);
    clock.Stop(1700);
    EXPECT_EQ(clock.Now(9000), 700);
    clock.Start(10000);
    EXPECT_EQ(clock.Now(10100), 800);
}

TEST(PlayClock, ASpeedChangesThePaceFromThePositionReached) {
    PlayClock clock;
    clock.Start(0);
    EXPECT_EQ(clock.Now(16000), 16000);
    clock.SetSpeed(200, 16000);
    EXPECT_EQ(clock.Now(16000), 16000);  // the position stays
    // From 16000 at 200 percent, 2000 ms later adds 4000.
    EXPECT_EQ(clock.Now(18000), 20000);
    clock.SetSpeed(50, 18000);
    EXPECT_EQ(clock.Now(20000), 21000);
}

TEST(PlayClock, ASeekOrTheSoundSetsThePosition) {
    PlayClock clock;
    clock.Start(100);
    clock.Set(75000, 200);
    EXPECT_EQ(clock.Now(300), 75100);
    clock.Follow(75050, 300);
    EXPECT_EQ(clock.Now(400), 75150);
    clock.Stop(400);
    clock.Set(5000, 500);
    EXPECT_EQ(clock.Now(900), 5000);
}

}  // namespace
