// The record the archiver passes with each progress report, little-endian, filler bytes
// included, the same at both widths.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ExtractProgressRecord {
    int32_t file_size;            // of the file now being extracted
    int32_t write_size;           // of that file written so far
    char source_name[513];        // the name in the archive, NUL-terminated
    char source_filler[3];
    char destination_name[513];   // the path being written, NUL-terminated
    char destination_filler[3];
    uint32_t compressed_size;
    uint32_t crc;
    uint32_t os_type;
    uint16_t ratio;
    uint16_t date;
    uint16_t time;
    char attributes[8];
    char mode[8];
    char tail_filler[2];
};
#pragma pack(pop)

static_assert(offsetof(ExtractProgressRecord, file_size) == 0);
static_assert(offsetof(ExtractProgressRecord, write_size) == 4);
static_assert(offsetof(ExtractProgressRecord, source_name) == 8);
static_assert(offsetof(ExtractProgressRecord, destination_name) == 524);
static_assert(offsetof(ExtractProgressRecord, compressed_size) == 1040);
static_assert(offsetof(ExtractProgressRecord, ratio) == 1052);
static_assert(offsetof(ExtractProgressRecord, attributes) == 1058);
static_assert(sizeof(ExtractProgressRecord) == 1076);

// The archiver's state in a report: one file's progress, or the end of the whole extraction.
inline constexpr unsigned kExtractFileProgress = 1;
inline constexpr unsigned kExtractFinished = 2;
