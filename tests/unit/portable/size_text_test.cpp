/*
 * Tests SizeText, which writes a byte count with one decimal in KB, MB, GB or TB at steps of 1024,
 * whole bytes below 1024 including negative counts, and an empty text from 2^50 up.
 */
#include "size_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeText, UnitsAndRounding) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {-5, "-5B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {1075, "1.0KB"},   // 1.0498 rounds down
        {1076, "1.1KB"},   // 1.0508 rounds up
        {1048575, "1024.0KB"},
        {1048576, "1.0MB"},
        {1073741824, "1.0GB"},
        {1610612736, "1.5GB"},
        {1099511627776LL, "1.0TB"},
        {(1LL << 50) - 1, "1024.0TB"},
        {1LL << 50, ""},
        {INT64_MAX, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
