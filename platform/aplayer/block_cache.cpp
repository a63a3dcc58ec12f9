/*
 * Keeps the arrived bytes of a media in a map from block index to one run per block, with held_
 * counting the bytes of all runs so the bound and whole() need no walk. Put splits incoming data
 * at block edges and hands each piece to Keep, which joins it to the block's run or replaces the
 * run. Get, HeldUntil and ShareMap follow runs into the next block only while each run reaches its
 * block's end. set_length cuts what lies past the end and makes later Puts clip to it, and Trim
 * drops whole blocks from the far ends of the map once held_ passes the bound.
 */
#include "block_cache.h"

#include <algorithm>
#include <cstring>

// Only blocks from the one holding the length onward are cut. For example, length 100000 lies in
// block 1 (from 65536), so a run there beginning at 0 keeps 100000 - 65536 - 0 = 34464 bytes, and
// later blocks keep 0 and are erased.
void BlockCache::set_length(int64_t length) {
    length_ = length;
    const int64_t last = length / kBlockSize;
    for (auto block = blocks_.lower_bound(last); block != blocks_.end();) {
        Block& held = block->second;
        const int64_t keep = std::clamp<int64_t>(length - block->first * kBlockSize - held.begin, 0,
                                                 static_cast<int64_t>(held.bytes.size()));
        held_ -= static_cast<int64_t>(held.bytes.size()) - keep;
        held.bytes.resize(static_cast<size_t>(keep));
        block = keep == 0 ? blocks_.erase(block) : std::next(block);
    }
}

void BlockCache::Put(int64_t offset, const char* data, size_t size) {
    // Once the length is known, bytes past it are clipped, and an offset at or beyond the length
    // keeps nothing.
    if (length_ >= 0) size = static_cast<size_t>(std::clamp<int64_t>(length_ - offset, 0, static_cast<int64_t>(size)));
    while (size > 0) {
        // Splits the data at block edges: offset 65530 with 10 bytes puts 6 into block 0 at 65530
        // and 4 into block 1 at 0.
        const int64_t index = offset / kBlockSize;
        const int64_t within = offset - index * kBlockSize;
        const int64_t take = std::min<int64_t>(static_cast<int64_t>(size), kBlockSize - within);
        Keep(blocks_[index], within, data, take);
        offset += take;
        data += take;
        size -= static_cast<size_t>(take);
    }
}

void BlockCache::Keep(Block& block, int64_t within, const char* data, int64_t size) {
    const int64_t held = static_cast<int64_t>(block.bytes.size());
    const int64_t end = block.begin + held;
    // Touching counts as joining: only a gap on either side, or an empty block, makes the new
    // bytes replace the run.
    if (held == 0 || within > end || within + size < block.begin) {
        held_ += size - held;
        block.begin = within;
        block.bytes.assign(data, data + size);
        return;
    }
    if (within >= block.begin) {  // continues the run, or overlaps its end
        if (within + size > end) {
            block.bytes.insert(block.bytes.end(), data + (end - within), data + size);
            held_ += within + size - end;
        }
        return;
    }
    // Begins before the run and reaches it.
    std::vector<char> bytes(data, data + size);
    if (end > within + size)
        bytes.insert(bytes.end(), block.bytes.begin() + (within + size - block.begin), block.bytes.end());
    held_ += static_cast<int64_t>(bytes.size()) - held;
    block.begin = within;
    block.bytes = std::move(bytes);
}

size_t BlockCache::Get(int64_t offset, char* into, size_t size) const {
    size_t copied = 0;
    while (copied < size) {
        const int64_t index = offset / kBlockSize;
        const auto found = blocks_.find(index);
        if (found == blocks_.end()) break;
        const Block& block = found->second;
        const int64_t within = offset - index * kBlockSize;
        const int64_t end = block.begin + static_cast<int64_t>(block.bytes.size());
        if (within < block.begin || within >= end) break;
        const size_t take = static_cast<size_t>(std::min<int64_t>(end - within, static_cast<int64_t>(size - copied)));
        std::memcpy(into + copied, block.bytes.data() + (within - block.begin), take);
        copied += take;
        offset += static_cast<int64_t>(take);
        // A run that stops short of its block's end cannot go on in the next block, so the copy
        // stops there.
        if (end < kBlockSize) break;  // the run ends inside the block
    }
    return copied;
}

bool BlockCache::RunOf(int64_t index, int64_t* from, int64_t* end) const {
    const auto found = blocks_.find(index);
    if (found == blocks_.end()) return false;
    *from = index * kBlockSize + found->second.begin;
    *end = *from + static_cast<int64_t>(found->second.bytes.size());
    return true;
}

bool BlockCache::Has(int64_t offset) const {
    int64_t from, end;
    return RunOf(offset / kBlockSize, &from, &end) && offset >= from && offset < end;
}

int64_t BlockCache::HeldUntil(int64_t offset) const {
    for (;;) {
        const int64_t index = offset / kBlockSize;
        int64_t from, end;
        if (!RunOf(index, &from, &end) || offset < from || offset >= end) return offset;
        if (end < (index + 1) * kBlockSize) return end;
        offset = end;
    }
}

int64_t BlockCache::FetchPoint(int64_t offset) const {
    int64_t from, end;
    return RunOf(offset / kBlockSize, &from, &end) && from <= offset && end < offset ? end : offset;
}

void BlockCache::Trim(int64_t reading_at) {
    const int64_t reading = reading_at / kBlockSize;
    while (held_ > bound_ && blocks_.size() > 1) {
        // The first block and the last are the farthest candidates below and above.
        auto low = blocks_.begin();
        auto high = std::prev(blocks_.end());
        // On a tie the low block goes, so at equal distance blocks behind the reader are dropped
        // before those ahead.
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
        // A part with no bytes, which happens when the length is below parts, counts as held.
        map[static_cast<size_t>(part)] = to <= from || HeldUntil(from) >= to ? '1' : '0';
    }
    return map;
}
