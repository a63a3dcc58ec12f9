#include "block_cache.h"

#include <algorithm>
#include <cstring>

int64_t BlockCache::BlockEnd(int64_t index) const {
    const int64_t end = (index + 1) * kBlockSize;
    return length_ >= 0 ? std::min(end, length_) : end;
}

void BlockCache::Put(int64_t offset, const char* data, size_t size) {
    while (size > 0) {
        const int64_t index = offset / kBlockSize;
        const int64_t within = offset - index * kBlockSize;
        Block& block = blocks_[index];
        const int64_t filled = static_cast<int64_t>(block.bytes.size());
        const int64_t take = std::min<int64_t>(static_cast<int64_t>(size), kBlockSize - within);
        if (within <= filled && within + take > filled) {
            const int64_t fresh = within + take - filled;
            block.bytes.insert(block.bytes.end(), data + (filled - within), data + take);
            held_ += fresh;
        }
        if (block.bytes.empty()) blocks_.erase(index);
        offset += take;
        data += take;
        size -= static_cast<size_t>(take);
    }
}

size_t BlockCache::Get(int64_t offset, char* into, size_t size) const {
    size_t copied = 0;
    while (copied < size) {
        const int64_t index = offset / kBlockSize;
        const auto found = blocks_.find(index);
        if (found == blocks_.end()) break;
        const int64_t within = offset - index * kBlockSize;
        const int64_t filled = static_cast<int64_t>(found->second.bytes.size());
        if (within >= filled) break;
        const size_t take = static_cast<size_t>(std::min<int64_t>(filled - within, static_cast<int64_t>(size - copied)));
        std::memcpy(into + copied, found->second.bytes.data() + within, take);
        copied += take;
        offset += static_cast<int64_t>(take);
        if (within + static_cast<int64_t>(take) < kBlockSize) break;  // the block is not full yet
    }
    return copied;
}

bool BlockCache::Has(int64_t offset) const { return HeldUntil(offset) > offset; }

int64_t BlockCache::HeldUntil(int64_t offset) const {
    for (;;) {
        const int64_t index = offset / kBlockSize;
        const auto found = blocks_.find(index);
        if (found == blocks_.end()) return offset;
        const int64_t end = index * kBlockSize + static_cast<int64_t>(found->second.bytes.size());
        if (end <= offset) return offset;
        if (end < (index + 1) * kBlockSize) return end;
        offset = end;
    }
}

void BlockCache::Trim(int64_t reading_at) {
    const int64_t reading = reading_at / kBlockSize;
    while (held_ > bound_ && blocks_.size() > 1) {
        // The first block and the last are the farthest candidates below and above.
        auto low = blocks_.begin();
        auto high = std::prev(blocks_.end());
        auto drop = (reading - low->first) >= (high->first - reading) ? low : high;
        held_ -= static_cast<int64_t>(drop->second.bytes.size());
        blocks_.erase(drop);
    }
}

std::string BlockCache::ShareMap(int parts) const {
    if (length_ <= 0 || parts <= 0) return "";
    std::string map(static_cast<size_t>(parts), '0');
    for (int part = 0; part < parts; ++part) {
        const int64_t from = length_ * part / parts;
        const int64_t to = length_ * (part + 1) / parts;
        map[static_cast<size_t>(part)] = to <= from || HeldUntil(from) >= to ? '1' : '0';
    }
    return map;
}
