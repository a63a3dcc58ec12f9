#include "hex_text.h"

#include <gtest/gtest.h>

namespace {

struct HexCase {
    const char* text;
    Bytes expected;
};

TEST(HexToBytes, DecodesPairsSkipsBlanksAndIgnoresTheOddDigit) {
    const HexCase cases[] = {
        {"", {}},
        {"4", {}},
        {"4a 4B", {0x4A, 0x4B}},
        {"414", {0x41}},
        {"zz", {0x00}},
        {"0f\xA1\xA1" "F0", {0x0F, 0xF0}},  // GBK full-width space is a blank too
        {"  ", {}},
        {"e4b88b", {0xE4, 0xB8, 0x8B}},
    };
    for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.text), c.expected) << "input: " << c.text;
}

TEST(DecodeHexText, RemovesCrLfPairsButDecodesALoneLineBreakAsZero) {
    EXPECT_EQ(DecodeHexText("41\r\n42"), (Bytes{0x41, 0x42}));
    EXPECT_EQ(DecodeHexText("41\n42"), (Bytes{0x41, 0x04}));
    EXPECT_EQ(DecodeHexText("4\r\n1"), (Bytes{0x41}));
    EXPECT_EQ(DecodeHexText("\r\n"), Bytes{});
}

}  // namespace
