/*
 * Computes CRC-32 from a 256-entry table that is built at compile time from the reflected
 * polynomial.
 */
#include "crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t previous) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t crc = ~previous;
    // The low byte of the running value, mixed with the next input byte, picks the table entry.
    // Inverting before and after lets a returned value be passed back as previous to continue the
    // checksum.
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
