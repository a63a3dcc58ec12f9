/*
 * Covers the hex conversions. HexToBytes reads digit pairs, skips blanks and drops a last odd
 * digit. DecodeHexText removes CR LF pairs before decoding. HexTextToBytes drops spaces and reads
 * an odd count as if led by a zero. The writers give upper-case digits, with Int64ToHex optionally
 * stripping leading zeros.
 */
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
    // A non-hex character reads as digit 0, so "zz" gives one 0x00 byte rather than nothing.
    for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.text), c.expected) << "input: " << c.text;
}

TEST(DecodeHexText, RemovesCrLfPairsButDecodesALoneLineBreakAsZero) {
    EXPECT_EQ(DecodeHexText("41\r\n42"), (Bytes{0x41, 0x42}));
    // A lone line feed stays in the text and reads as digit 0: the pair "\n4" gives 0x04, and the
    // leftover "2" is dropped.
    EXPECT_EQ(DecodeHexText("41\n42"), (Bytes{0x41, 0x04}));
    // The CR LF pair is removed before pairing, so the split digits "4" and "1" join into 0x41.
    EXPECT_EQ(DecodeHexText("4\r\n1"), (Bytes{0x41}));
    EXPECT_EQ(DecodeHexText("\r\n"), Bytes{});
}

TEST(HexTextToBytes, RemovesSpacesAndReadsAnOddTextWithALeadingZero) {
    const HexCase cases[] = {
        {"abc", {0x0A, 0xBC}},
        {"AB CD", {0xAB, 0xCD}},
        {"", {}},
        {"f", {0x0F}},
        {"0aFf", {0x0A, 0xFF}},
        {"zz", {0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(HexTextToBytes(c.text), c.expected) << "input: " << c.text;
}

TEST(HexText, BytesAndIntegersAsUpperCaseDigits) {
    EXPECT_EQ(BytesToHexText({0x00, 0xAB, 0x0F}), "00AB0F");
    EXPECT_EQ(BytesToHexText({}), "");
    EXPECT_EQ(Int32ToHex(0), "00000000");
    EXPECT_EQ(Int32ToHex(0xDEADBEEF), "DEADBEEF");
    const struct {
        uint32_t low;
        int32_t high;
        bool keep_zeros;
        const char* expected;
    } cases[] = {
        {255, 0, false, "FF"},
        {255, 0, true, "000000FF"},
        {1, 1, true, "0000000100000001"},
        {1, 1, false, "100000001"},
        {0, 0, false, ""},
        {0, -1, true, "FFFFFFFF00000000"},
    };
    // Int64ToHex writes high then low as eight digits each; without keep_zeros the leading zeros
    // go, so 1/1 gives "100000001" and 0/0 gives an empty text.
    for (const auto& c : cases) EXPECT_EQ(Int64ToHex(c.low, c.high, c.keep_zeros), c.expected) << c.low << "/" << c.high;
}

}  // namespace
