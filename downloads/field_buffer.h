// A byte block made of named fields laid out one after another, as the download
// engine's records are. Portable.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

struct FieldDescriptor {
    std::string name;
    int32_t offset = 0;  // from the start of the block
    int32_t size = 0;
    uint32_t name_crc = 0;
};

class FieldBuffer {
public:
    // Releases any earlier block, then allocates a zero-filled one; null when it cannot
    // be had (or a setting is not positive). Defaults: alignment 1, fill 0xCC,
    // initial size 1024, growth 1024.
    unsigned char* Create(std::optional<int32_t> alignment = {}, std::optional<unsigned char> fill = {},
                          std::optional<int32_t> initial_size = {}, std::optional<int32_t> growth = {});
    // Frees the block and forgets the fields; Pointer() is null afterwards.
    void Release();
    // Appends a field with its first bytes (at most size of them), padded up to the
    // alignment with the fill byte; false when the name is taken or the block cannot grow.
    bool AddField(const std::string& name, int32_t size, const Bytes& initial = {});
    // 1-based position of the field, 0 when absent. Names compare by their CRC-32.
    int FindField(const std::string& name) const;
    // A copy of the field's bytes; empty when absent.
    Bytes Get(const std::string& name) const;
    // Writes at most the field's size of bytes at its start; 1, or 0 when absent.
    int Set(const std::string& name, const Bytes& bytes);
    int32_t Size() const { return used_; }
    unsigned char* Pointer() { return built_ ? block_.data() : nullptr; }
    const unsigned char* Pointer() const { return built_ ? block_.data() : nullptr; }
    const std::vector<FieldDescriptor>& fields() const { return fields_; }
    int32_t capacity() const { return capacity_; }

private:
    const FieldDescriptor* Find(const std::string& name) const;

    unsigned char fill_ = 0xCC;
    int32_t used_ = 0;
    bool built_ = false;
    Bytes block_;  // the record bytes; its size is the capacity
    std::vector<FieldDescriptor> fields_;
    int32_t alignment_ = 1;
    int32_t growth_ = 1024;
    int32_t capacity_ = 0;
};
