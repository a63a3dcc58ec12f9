#include "block_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string Bytes(int64_t from, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((from + static_cast<int64_t>(i)) % 251);
    return bytes;
}

std::string Read(const BlockCache& cache, int64_t offset, size_t size) {
    std::string into(size, '\0');
    into.resize(cache.Get(offset, into.data(), size));
    return into;
}

constexpr int64_t kBlock = BlockCache::kBlockSize;

TEST(BlockCache, ReadsWhatArrivedAcrossBlocksAndStopsAtAGap) {
    BlockCache cache(1 << 30);
    cache.set_length(10 * kBlock);
    const std::string first = Bytes(0, kBlock + 100);
    cache.Put(0, first.data(), first.size());
    EXPECT_EQ(Read(cache, 10, kBlock), Bytes(10, kBlock));
    // The second block is filled only up to 100: a read stops there.
    EXPECT_EQ(Read(cache, kBlock - 5, 1000), Bytes(kBlock - 5, 105));
    EXPECT_EQ(Read(cache, kBlock + 100, 10), "");
    EXPECT_EQ(cache.HeldUntil(0), kBlock + 100);
    EXPECT_EQ(cache.HeldUntil(kBlock + 5000), kBlock + 5000);
}

TEST(BlockCache, AFetchBeginsAtTheByteAskedOrWhereItsBlocksRunEndsBeforeIt) {
    BlockCache cache(1 << 30);
    const std::string run = Bytes(kBlock + 100, 50);
    cache.Put(kBlock + 100, run.data(), run.size());
    EXPECT_EQ(cache.FetchPoint(5 * kBlock + 7), 5 * kBlock + 7);  // nothing held in its block
    EXPECT_EQ(cache.FetchPoint(kBlock + 10), kBlock + 10);        // before the run
    EXPECT_EQ(cache.FetchPoint(kBlock + 1000), kBlock + 150);     // after it: the run goes on
    EXPECT_EQ(cache.FetchPoint(kBlock + 150), kBlock + 150);
}

// Each case puts runs into one block in order; then what the block holds.
struct RunCase {
    const char* name;
    std::vector<std::pair<int64_t, size_t>> puts;  // offset, size
    int64_t from, to;                              // the run held at the end
};

class BlockCacheRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(BlockCacheRuns, HoldOneRunPerBlock) {
    const RunCase& c = GetParam();
    BlockCache cache(1 << 30);
    for (const auto& [offset, size] : c.puts) {
        const std::string bytes = Bytes(offset, size);
        cache.Put(offset, bytes.data(), bytes.size());
    }
    EXPECT_EQ(cache.held_bytes(), c.to - c.from);
    EXPECT_FALSE(cache.Has(c.from - 1));
    EXPECT_EQ(cache.HeldUntil(c.from), c.to);
    EXPECT_EQ(Read(cache, c.from, kBlock), Bytes(c.from, static_cast<size_t>(c.to - c.from)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockCacheRuns,
    ::testing::Values(
        // A fetch for a read inside a block: held from there on.
        RunCase{"inside", {{300, 50}}, 300, 350},
        RunCase{"continued", {{300, 50}, {350, 20}}, 300, 370},
        // Overlapping what is held: only the new part counts.
        RunCase{"overlapping_its_end", {{300, 50}, {320, 100}}, 300, 420},
        // A read just before the run fetches from there: the two join.
        RunCase{"reaching_it_from_before", {{300, 50}, {100, 210}}, 100, 350},
        RunCase{"covering_it", {{300, 50}, {100, 400}}, 100, 500},
        // Bytes apart from the run belong to a fetch elsewhere in the block, which goes on
        // in order: they take its place.
        RunCase{"apart_after", {{300, 50}, {1000, 10}}, 1000, 1010},
        RunCase{"apart_before", {{300, 50}, {100, 10}}, 100, 110}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(BlockCache, AReadStopsWhereTheNextBlocksRunBeginsLate) {
    BlockCache cache(1 << 30);
    const std::string first = Bytes(0, kBlock);
    cache.Put(0, first.data(), first.size());
    const std::string late = Bytes(kBlock + 10, 100);
    cache.Put(kBlock + 10, late.data(), late.size());
    EXPECT_EQ(Read(cache, kBlock - 5, 1000), Bytes(kBlock - 5, 5));
    EXPECT_EQ(cache.HeldUntil(0), kBlock);
}

TEST(BlockCache, StaysWithinItsBoundDroppingWhatLiesFarthestFromTheReader) {
    BlockCache cache(4 * kBlock);
    cache.set_length(100 * kBlock);
    for (int64_t block = 0; block < 10; ++block) {
        const std::string bytes = Bytes(block * kBlock, kBlock);
        cache.Put(block * kBlock, bytes.data(), bytes.size());
        cache.Trim(7 * kBlock);
        EXPECT_LE(cache.held_bytes(), 4 * kBlock);
    }
    EXPECT_TRUE(cache.Has(7 * kBlock));
    EXPECT_TRUE(cache.Has(9 * kBlock));
    EXPECT_FALSE(cache.Has(0));
}

TEST(BlockCache, IsWholeWhileEveryByteOfTheMediaIsHeld) {
    BlockCache cache(3 * kBlock + 10);
    cache.set_length(3 * kBlock + 10);
    const std::string bytes = Bytes(0, 3 * kBlock + 10);
    cache.Put(0, bytes.data(), 2 * kBlock);
    EXPECT_FALSE(cache.whole());
    cache.Put(2 * kBlock, bytes.data() + 2 * kBlock, kBlock + 10);
    EXPECT_TRUE(cache.whole());
    // Bytes arriving again change nothing.
    cache.Put(100, bytes.data() + 100, kBlock);
    EXPECT_TRUE(cache.whole());
    EXPECT_EQ(cache.held_bytes(), 3 * kBlock + 10);
    // Within the bound nothing goes; past it, the block farthest from the reader does.
    cache.Trim(0);
    EXPECT_TRUE(cache.whole());
    BlockCache smaller(2 * kBlock);
    smaller.set_length(3 * kBlock + 10);
    smaller.Put(0, bytes.data(), bytes.size());
    smaller.Trim(0);
    EXPECT_FALSE(smaller.whole());
    EXPECT_FALSE(smaller.Has(3 * kBlock));
}

TEST(BlockCache, BytesAtOrPastTheLengthAreNoPartOfTheMedia) {
    BlockCache cache(1 << 30);
    // The length of a body that named none is known once it ends: what lay past it goes.
    const std::string bytes = Bytes(0, 3 * kBlock);
    cache.Put(0, bytes.data(), bytes.size());
    cache.set_length(kBlock + 100);
    EXPECT_EQ(cache.held_bytes(), kBlock + 100);
    EXPECT_EQ(cache.HeldUntil(0), kBlock + 100);
    EXPECT_FALSE(cache.Has(kBlock + 100));
    EXPECT_TRUE(cache.whole());
    cache.Put(kBlock, bytes.data() + kBlock, 2 * kBlock);
    EXPECT_EQ(cache.held_bytes(), kBlock + 100);
    EXPECT_EQ(Read(cache, kBlock, kBlock), Bytes(kBlock, 100));
}

TEST(BlockCache, ShareMapMarksTheHundredthsHeldWhole) {
    BlockCache cache(1 << 30);
    EXPECT_EQ(cache.ShareMap(), "");  // length unknown
    cache.set_length(100 * kBlock);
    const std::string bytes = Bytes(0, 10 * kBlock + 1);
    cache.Put(0, bytes.data(), bytes.size());
    const std::string map = cache.ShareMap();
    ASSERT_EQ(map.size(), 100u);
    EXPECT_EQ(map.substr(0, 11), "11111111110");
    EXPECT_EQ(map.find('1', 10), std::string::npos);
}

}  // namespace
