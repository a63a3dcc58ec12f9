/*
 * Builds a growable byte block of named fields placed back to back in the order they are added,
 * each padded to the alignment. Create must run first, since AddField refuses until it has. Fields
 * are then reached by name through FindField, which Get and Set use, and each field's bytes lie at
 * its recorded offset in the one block.
 */
#include "field_buffer.h"

#include <algorithm>
#include <new>

#include "crc32.h"

namespace {

uint32_t NameCrc(const std::string& name) { return Crc32(name.data(), name.size()); }

}  // namespace

unsigned char* FieldBuffer::Create(std::optional<int32_t> alignment, std::optional<unsigned char> fill,
                                   std::optional<int32_t> initial_size, std::optional<int32_t> growth) {
    Release();
    alignment_ = alignment.value_or(1);
    fill_ = fill.value_or(0xCC);
    growth_ = growth.value_or(1024);
    const int32_t size = initial_size.value_or(1024);
    // A setting below 1 fails here, after Release, so the buffer stays unbuilt.
    if (alignment_ < 1 || growth_ < 1 || size < 1) return nullptr;
    try {
        block_.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    capacity_ = size;
    built_ = true;
    return block_.data();
}

void FieldBuffer::Release() {
    // Swapping with an empty vector gives the storage back, which clear alone would keep.
    Bytes().swap(block_);
    fields_.clear();
    used_ = 0;
    capacity_ = 0;
    built_ = false;
}

bool FieldBuffer::AddField(const std::string& name, int32_t size, const Bytes& initial) {
    if (!built_ || size < 0 || FindField(name) != 0) return false;
    // With alignment 4 and size 6, 6 % 4 is 2, so the padding is 2 and the field takes 8 bytes.
    const int32_t padding = size % alignment_ == 0 ? 0 : alignment_ - size % alignment_;
    const int64_t end = static_cast<int64_t>(used_) + size + padding;
    if (end > INT32_MAX) return false;
    int64_t capacity = capacity_;
    while (capacity < end) capacity += growth_;
    if (capacity > INT32_MAX) return false;
    try {
        block_.resize(static_cast<size_t>(capacity), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity_ = static_cast<int32_t>(capacity);
    fields_.push_back({name, used_, size, NameCrc(name)});
    // Initial bytes beyond the size are dropped; with fewer, the rest of the field stays zero, as
    // the block was allocated.
    const size_t count = std::min(initial.size(), static_cast<size_t>(size));
    std::copy_n(initial.begin(), count, block_.begin() + used_);
    std::fill_n(block_.begin() + used_ + size, padding, fill_);
    used_ = static_cast<int32_t>(end);
    return true;
}

int FieldBuffer::FindField(const std::string& name) const {
    const uint32_t crc = NameCrc(name);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name_crc == crc) return static_cast<int>(i + 1);
    }
    return 0;
}

const FieldDescriptor* FieldBuffer::Find(const std::string& name) const {
    const int position = FindField(name);
    return position ? &fields_[position - 1] : nullptr;
}

Bytes FieldBuffer::Get(const std::string& name) const {
    const FieldDescriptor* field = Find(name);
    if (!field) return {};
    return Bytes(block_.begin() + field->offset, block_.begin() + field->offset + field->size);
}

int FieldBuffer::Set(const std::string& name, const Bytes& bytes) {
    const FieldDescriptor* field = Find(name);
    if (!field) return 0;
    const size_t count = std::min(bytes.size(), static_cast<size_t>(field->size));
    std::copy_n(bytes.begin(), count, block_.begin() + field->offset);
    return 1;
}
