#include "timestamp_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ComposeTimestampText, CountsFromEightOClockOnNewYear1970) {
    // 2021-01-01 08:00:00 local is 1609459200 seconds after 1970-01-01 08:00:00.
    const LocalTimeFields t{2021, 1, 1, 8, 0, 0, 7};
    EXPECT_EQ(ComposeTimestampText(t, true), "1609459200");
    EXPECT_EQ(ComposeTimestampText(t, false), "1609459200007");
}

TEST(ComposeTimestampText, TenDigitsAreCutOrPaddedToTen) {
    // Few seconds after the epoch: the text is short and padded with zeros.
    const LocalTimeFields early{1970, 1, 1, 8, 0, 5, 42};
    EXPECT_EQ(ComposeTimestampText(early, true), "5042000000");
    EXPECT_EQ(ComposeTimestampText(early, false), "5042000000000");
    const LocalTimeFields leap{2024, 2, 29, 23, 59, 59, 999};
    EXPECT_EQ(ComposeTimestampText(leap, true), "1709222399");
    EXPECT_EQ(ComposeTimestampText(leap, true).size(), 10u);
}

}  // namespace
