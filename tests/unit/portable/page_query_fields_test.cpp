/*
 * Tests three text checks used on page query fields: ReadSizeField reads a byte count from the
 * start of a text, IsWebAddress tells whether a text is an http or https address with something
 * after the scheme, and IsBrowserAddress whether it can be passed on as one single address
 * argument.
 */
#include "page_query_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Only digits at the very start count, so a leading blank or a minus gives 0; anything past
// int64's maximum, 9223372036854775807, comes back as that maximum instead of wrapping.
TEST(ReadSizeField, TakesLeadingDigitsClampedElseZero) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"123", 123},
        {"0", 0},
        {"4294967296", 4294967296LL},
        {"9223372036854775807", kLargest},
        {"9223372036854775808", kLargest},
        {"99999999999999999999999", kLargest},
        {"12abc", 12},
        {"12 34", 12},
        {"abc", 0},
        {" 12", 0},
        {"-5", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadSizeField(c.text), c.value) << c.text;
}

TEST(IsWebAddress, AcceptsHttpAndHttpsOnly) {
    EXPECT_TRUE(IsWebAddress("http://127.0.0.1/a.mp4"));
    EXPECT_TRUE(IsWebAddress("HTTPS://x/"));
    EXPECT_FALSE(IsWebAddress("http://"));
    EXPECT_FALSE(IsWebAddress("file:///c:/a.mp4"));
    EXPECT_FALSE(IsWebAddress("u"));
    EXPECT_FALSE(IsWebAddress("-o http://x/"));
    EXPECT_FALSE(IsWebAddress(""));
}

// A quote, blank or tab could end the argument early or split it in two, so each is refused, while
// an escaped quote such as %22 passes.
TEST(IsBrowserAddress, IsOneWebAddressArgument) {
    EXPECT_TRUE(IsBrowserAddress("https://x/a?b=1&c=%22"));
    EXPECT_FALSE(IsBrowserAddress("https://x/a\" --new-window"));
    EXPECT_FALSE(IsBrowserAddress("https://x/a b"));
    EXPECT_FALSE(IsBrowserAddress("https://x/\t"));
    EXPECT_FALSE(IsBrowserAddress("file:///c:/a.exe"));
}

}  // namespace
