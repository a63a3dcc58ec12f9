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

// The device's place as it is read every 20 ms for two seconds, playing at rate percent of
// the speed's pace: whether the pace is trusted at the end.
bool TrustedAfterTwoSeconds(DevicePace& pace, int speed_percent, int rate_percent) {
    bool keeps = false;
    for (uint64_t tick = 1000; tick <= 3000; tick += 20) {
        const int64_t heard = 5000 + static_cast<int64_t>(tick - 1000) * speed_percent / 100 * rate_percent / 100;
        keeps = pace.Keeps(heard, tick, speed_percent);
    }
    return keeps;
}

TEST(DevicePace, OnlyADeviceThatPlaysAtTheSpeedsPaceIsTrusted) {
    struct Case { int speed, rate; bool trusted; };
    const Case cases[] = {
        {100, 100, true}, {200, 100, true}, {50, 100, true}, {100, 95, true},
        {100, 400, false},  // a null device takes the sound four times as fast
        {100, 50, false}, {200, 50, false}, {100, 0, false},
    };
    for (const Case& c : cases) {
        DevicePace pace;
        EXPECT_EQ(TrustedAfterTwoSeconds(pace, c.speed, c.rate), c.trusted) << c.speed << "% at " << c.rate << "%";
    }
}

TEST(DevicePace, NotTrustedUntilAWindowIsMeasuredNorAfterAResetOrAJumpBack) {
    DevicePace pace;
    EXPECT_FALSE(pace.Keeps(0, 0, 100));
    EXPECT_FALSE(pace.Keeps(300, 300, 100));  // too short a time to tell
    EXPECT_TRUE(pace.Keeps(600, 600, 100));
    EXPECT_TRUE(pace.Keeps(700, 700, 100));   // the last window's word holds while the next is measured
    pace.Reset();
    EXPECT_FALSE(pace.Keeps(800, 800, 100));
    EXPECT_TRUE(pace.Keeps(1400, 1400, 100));
    EXPECT_FALSE(pace.Keeps(100, 1500, 100));  // the device started anew
}

}  // namespace
