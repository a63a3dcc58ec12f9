/*
 * Pins down PadBlock and UnpadBlock for each padding kind number, PadKey's zero fill, and the byte
 * range of MakeNonce. Kind 2 pads with zeros and kind 3 ends its zeros with the count. Kind 4 ends
 * non-zero random bytes with the count and is not removed by UnpadBlock. Kinds 5 and 7 repeat the
 * count, and kinds 0, 1 and 9 leave the data as it is. The padding kinds fill to the next multiple
 * of the block size, adding a whole block when the data is already aligned.
 */
#include "block_padding.h"

#include <gtest/gtest.h>

#include <set>

#include "random_nonce.h"

namespace {

Bytes Filled(size_t count, unsigned char value) { return Bytes(count, value); }

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PadBlock, EachKindAppendsItsPaddingAndUnpadRemovesIt) {
    const Bytes five = {1, 2, 3, 4, 5};
    const Bytes sixteen = Filled(16, 0xAA);
    const struct {
        const char* what;
        Bytes data;
        int kind;
        Bytes padded;
        Bytes unpadded;
    } cases[] = {
        {"kind 1 leaves the data", five, 1, five, five},
        {"kind 2 zeros", five, 2, Joined(five, Filled(11, 0)), five},
        {"kind 2 of aligned data adds a block", sixteen, 2, Joined(sixteen, Filled(16, 0)), sixteen},
        {"kind 2 of nothing is a zero block", {}, 2, Filled(16, 0), {}},
        {"kind 3 zeros then the count", five, 3, Joined(five, Joined(Filled(10, 0), {11})), five},
        {"kind 3 of aligned data", sixteen, 3, Joined(sixteen, Joined(Filled(15, 0), {16})), sixteen},
        {"kind 5 the count repeated", five, 5, Joined(five, Filled(11, 11)), five},
        {"kind 7 like kind 5", sixteen, 7, Joined(sixteen, Filled(16, 16)), sixteen},
        {"unknown kind", five, 9, five, five},
        {"kind 0", five, 0, five, five},
    };
    // Each case checks both directions: a 16-zero block under kind 2 unpads to nothing, and
    // unknown kinds pass through both calls unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(PadBlock(c.data, 16, c.kind), c.padded) << c.what;
        EXPECT_EQ(UnpadBlock(c.padded, c.kind), c.unpadded) << c.what;
    }
}

TEST(PadBlock, Kind4EndsWithTheCountAfterNonZeroRandomBytesAndStays) {
    const Bytes data = {7, 7, 7};
    const Bytes padded = PadBlock(data, 8, 4);
    ASSERT_EQ(padded.size(), 8u);
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 3), data);
    // 3 data bytes in an 8-byte block leave 5 to fill, so the last byte is 5 and bytes 3 to 6 are
    // random but never 0.
    EXPECT_EQ(padded.back(), 5);
    for (size_t i = 3; i < 7; ++i) EXPECT_NE(padded[i], 0) << i;
    EXPECT_EQ(UnpadBlock(padded, 4), padded);
    // Seven bytes in an 8-byte block leave one to fill, so the count 1 is the only padding byte.
    EXPECT_EQ(PadBlock(Filled(7, 1), 8, 4), Joined(Filled(7, 1), {1}));
}

TEST(PadBlock, ZeroBlockSizeAndOddCounts) {
    EXPECT_EQ(PadBlock({1, 2}, 0, 2), (Bytes{1, 2}));
    EXPECT_EQ(UnpadBlock(Filled(16, 0), 2), Bytes{});
    EXPECT_EQ(UnpadBlock({}, 5), Bytes{});
    EXPECT_EQ(UnpadBlock({1, 2, 9}, 5), Bytes{});   // a count larger than the data
    EXPECT_EQ(UnpadBlock({1, 2, 0}, 3), (Bytes{1, 2, 0}));
    // Kind 7 reads a last byte of 3 that covers the whole input and returns empty, while kind 3
    // with a last byte of 0 removes nothing.
    EXPECT_EQ(UnpadBlock({1, 2, 3}, 7), Bytes{});
}

TEST(PadKey, FillsWithZerosToTheNextMultiple) {
    EXPECT_EQ(PadKey(Filled(10, 1), 16), Joined(Filled(10, 1), Filled(6, 0)));
    EXPECT_EQ(PadKey(Filled(16, 1), 16), Filled(16, 1));
    EXPECT_EQ(PadKey(Filled(17, 1), 16), Joined(Filled(17, 1), Filled(15, 0)));
    EXPECT_EQ(PadKey(Filled(3, 1), 0), Filled(3, 1));
    EXPECT_EQ(PadKey({}, 16), Bytes{});
}

TEST(MakeNonce, DrawsEveryValueFrom1To255AndNeverZero) {
    EXPECT_TRUE(MakeNonce(0).empty());
    EXPECT_TRUE(MakeNonce(-3).empty());
    ASSERT_EQ(MakeNonce(16).size(), 16u);
    EXPECT_NE(MakeNonce(16), MakeNonce(16));  // a repeat is a 1 in 255^16 chance
    const Bytes many = MakeNonce(255 * 200);
    std::set<unsigned char> seen(many.begin(), many.end());
    EXPECT_EQ(seen.count(0), 0u);
    // 255 times 200 draws make it near certain that each of the 255 non-zero values appears, so
    // exactly 255 distinct values and no 0 check the range.
    EXPECT_EQ(seen.size(), 255u);
}

}  // namespace
