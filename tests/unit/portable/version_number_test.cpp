/*
 * Tests LeadingVersionNumber, which reads the decimal number at the start of a text after leading
 * blanks, with sign and fraction but no exponent, hex or inf, stopping at a second dot; anything
 * unreadable gives 0.
 */
#include "version_number.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionNumber, TheLeadingDecimalNumberOnly) {
    struct Case {
        const char* text;
        float number;
    } cases[] = {{"3.0", 3.0f},   {"3.0.1", 3.0f}, {"3.1", 3.1f}, {"2.9", 2.9f}, {"abc", 0},   {"", 0},
                 {"  3.0", 3.0f}, {"-1.5", -1.5f}, {"+2", 2.0f},  {"1e9", 1.0f}, {"0x10", 0}, {"inf", 0},
                 {"3.", 3.0f},    {".5", 0.5f},    {"10.25b", 10.25f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LeadingVersionNumber(c.text), c.number) << c.text;
}

}  // namespace
