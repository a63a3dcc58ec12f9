// The standard CRC-32 (reflected, polynomial 0xEDB88320), continued from a previous
// value the way the system's RtlComputeCrc32 does: 0 starts a new checksum. Portable.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t Crc32(const void* data, size_t size, uint32_t previous = 0);
