#include "block_cache.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(cache.FetchPoint(kBlock + 5000), kBlock + 100);
    EXPECT_EQ(cache.FetchPoint(5 * kBlock + 7), 5 * kBlock);
}

TEST(BlockCache, KeepsOnlyBytesThatContinueABlock) {
    BlockCache cache(1 << 30);
    const std::string late = Bytes(300, 50);
    cache.Put(300, late.data(), late.size());  // nothing before it in its block
    EXPECT_FALSE(cache.Has(300));
    EXPECT_EQ(cache.held_bytes(), 0);
    const std::string start = Bytes(0, 320);
    cache.Put(0, start.data(), start.size());
    const std::string again = Bytes(300, 50);  // overlaps what is held: only the new part counts
    cache.Put(300, again.data(), again.size());
    EXPECT_EQ(cache.held_bytes(), 350);
    EXPECT_EQ(Read(cache, 0, 400), Bytes(0, 350));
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
