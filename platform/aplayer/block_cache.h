// What has arrived of a media fetched in pieces: fixed-size blocks by their place in the
// media, each holding one run of bytes, which may begin inside it (a fetch begins where the
// reader reads). Within a bound: once more is held, the blocks farthest from where the
// reader reads go first. Portable; not locked (the owner locks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BlockCache {
public:
    static constexpr int64_t kBlockSize = 64 * 1024;

    explicit BlockCache(int64_t bound_bytes) : bound_(bound_bytes) {}

    // Bytes at or past the length are no part of the media: they are dropped, now and later.
    void set_length(int64_t length);
    int64_t length() const { return length_; }

    // Keeps bytes arrived at offset. Within a block, bytes that touch or overlap its run join
    // it; bytes apart from it take its place, since the fetch that brings them goes on in
    // order from where it began.
    void Put(int64_t offset, const char* data, size_t size);
    // Copies what is held from offset on, up to size contiguous bytes; 0 when the byte at
    // offset is not held.
    size_t Get(int64_t offset, char* into, size_t size) const;
    // Looks at offset's block only: cheap enough for a wait to ask on every arrival.
    bool Has(int64_t offset) const;
    // Where the held run that covers offset ends (offset itself when the byte is not held).
    int64_t HeldUntil(int64_t offset) const;
    // Where a fetch for the byte at offset begins: where the run of its block ends, when that
    // lies before it (so the run goes on, and is not replaced); else offset itself.
    int64_t FetchPoint(int64_t offset) const;
    // Drops the blocks farthest from reading_at while more than the bound is held.
    void Trim(int64_t reading_at);

    int64_t held_bytes() const { return held_; }
    // Every byte of the media is held (a count, not a walk: held bytes all lie within it).
    bool whole() const { return length_ >= 0 && held_ >= length_; }
    // One character per hundredth of the media: '1' where all of that part is held, '0'
    // elsewhere; empty while the length is unknown.
    std::string ShareMap(int parts = 100) const;

private:
    struct Block {
        int64_t begin = 0;        // where its run begins, from the block's start
        std::vector<char> bytes;  // the run
    };
    void Keep(Block& block, int64_t within, const char* data, int64_t size);
    // Where the run of block `index` begins and ends in the media; false when it holds none.
    bool RunOf(int64_t index, int64_t* from, int64_t* end) const;

    const int64_t bound_;
    int64_t length_ = -1;
    int64_t held_ = 0;
    std::map<int64_t, Block> blocks_;
};
