// What has arrived of a media fetched in pieces: fixed-size blocks by their place in the
// media, each filled from its start. Within a bound: once more is held, the blocks farthest
// from where the reader reads go first. Portable; not locked (the owner locks).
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

    void set_length(int64_t length) { length_ = length; }
    int64_t length() const { return length_; }

    // Keeps bytes arrived at offset. Bytes that do not continue a block's filled part are
    // dropped (a fetch always delivers in order from where it began).
    void Put(int64_t offset, const char* data, size_t size);
    // Copies what is held from offset on, up to size contiguous bytes; 0 when the byte at
    // offset is not held.
    size_t Get(int64_t offset, char* into, size_t size) const;
    bool Has(int64_t offset) const;
    // Where the held run that covers offset ends (offset itself when the byte is not held).
    int64_t HeldUntil(int64_t offset) const;
    // Where a fetch for the byte at offset begins: the end of what is held of its block.
    int64_t FetchPoint(int64_t offset) const { return HeldUntil(offset / kBlockSize * kBlockSize); }
    // Drops the blocks farthest from reading_at while more than the bound is held.
    void Trim(int64_t reading_at);

    int64_t held_bytes() const { return held_; }
    // One character per hundredth of the media: '1' where all of that part is held, '0'
    // elsewhere; empty while the length is unknown.
    std::string ShareMap(int parts = 100) const;

private:
    struct Block {
        std::vector<char> bytes;  // filled from the block's start
    };
    int64_t BlockEnd(int64_t index) const;

    const int64_t bound_;
    int64_t length_ = -1;
    int64_t held_ = 0;
    std::map<int64_t, Block> blocks_;
};
