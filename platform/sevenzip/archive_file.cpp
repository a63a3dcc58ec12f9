/*
 * Serves the archive file to the 7z decoder through FileStream's Read and Seek functions, which
 * work on the raw Windows handle. Open must succeed before any other call, since it sets up the
 * handle, the size and the stream's table. FindArchiveStart skips the program image, whose end
 * ImageEnd takes from the PE section table, and scans the rest of the file for a start header
 * whose CRC matches.
 */
#include "archive_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include "7zCrc.h"
}

namespace {

constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kStartHeaderSize = 32;

// Reads little-endian. The top byte is widened first, so shifting it by 24 cannot overflow int.
uint32_t ReadU32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

SRes StreamRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
    HANDLE handle = reinterpret_cast<const FileStream*>(p)->file;
    size_t done = 0;
    while (done < *size) {
        // ReadFile takes a DWORD count, so reads go in pieces of at most 1 GiB. A zero-byte read
        // marks the end of the file and returns the short count with SZ_OK.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(*size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handle, static_cast<char*>(buffer) + done, want, &got, nullptr)) {
            *size = done;
            return SZ_ERROR_READ;
        }
        if (got == 0) break;
        done += got;
    }
    *size = done;
    return SZ_OK;
}

SRes StreamSeek(ISeekInStreamPtr p, Int64* position, ESzSeek origin) {
    HANDLE handle = reinterpret_cast<const FileStream*>(p)->file;
    const DWORD method = origin == SZ_SEEK_SET ? FILE_BEGIN : origin == SZ_SEEK_CUR ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, reached;
    distance.QuadPart = *position;
    if (!SetFilePointerEx(handle, distance, &reached, method)) return SZ_ERROR_READ;
    *position = reached.QuadPart;
    return SZ_OK;
}

}  // namespace

ArchiveFile::~ArchiveFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool ArchiveFile::Open(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return false;
    size_ = static_cast<uint64_t>(size.QuadPart);
    stream_.vt.Read = StreamRead;
    stream_.vt.Seek = StreamSeek;
    stream_.file = file_;
    return true;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, size_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
    size_t got = size;
    // StreamRead reports a short read at the end of the file as success, so the size check turns
    // it into false.
    return StreamRead(&stream_.vt, buffer, &got) == SZ_OK && got == size;
}

uint64_t ArchiveFile::ImageEnd() {
    unsigned char dos[64];
    if (!ReadAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return 0;
    // The PE header's offset sits at 0x3C. After "PE\0\0", the section count is at 6 and the
    // optional header's size at 20. Each 40-byte section entry holds its raw size at 16 and its
    // file offset at 20, and the image ends at the largest offset plus size.
    const uint32_t pe = ReadU32(dos + 0x3C);
    unsigned char head[24];
    if (!ReadAt(pe, head, sizeof head) || std::memcmp(head, "PE\0\0", 4) != 0) return 0;
    const unsigned sections = head[6] | head[7] << 8;
    const unsigned optional_size = head[20] | head[21] << 8;
    uint64_t end = 0;
    for (unsigned i = 0; i < sections; ++i) {
        unsigned char section[40];
        if (!ReadAt(pe + 24 + optional_size + 40ull * i, section, sizeof section)) return 0;
        const uint64_t raw_end = static_cast<uint64_t>(ReadU32(section + 20)) + ReadU32(section + 16);
        if (raw_end > end) end = raw_end;
    }
    return end;
}

std::optional<uint64_t> ArchiveFile::FindArchiveStart() {
    const uint64_t from = ImageEnd();
    constexpr size_t kChunk = 1 << 20;
    std::vector<unsigned char> buffer(kChunk + kStartHeaderSize);
    // Each read takes 32 bytes beyond the chunk, so a header that starts near the chunk's end is
    // whole. Only starts below kChunk are tested, so no start is tested twice. A 3 MiB file
    // scanned from 0 is read at 0, 1 MiB and 2 MiB, the last read taking only 1 MiB.
    for (uint64_t at = from; at + kStartHeaderSize <= size_; at += kChunk) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk + kStartHeaderSize, size_ - at));
        if (!ReadAt(at, buffer.data(), want)) return std::nullopt;
        for (size_t i = 0; i + kStartHeaderSize <= want && i < kChunk; ++i) {
            if (buffer[i] != '7' || std::memcmp(&buffer[i], kSignature, sizeof kSignature) != 0) continue;
            // A real start header carries the CRC of its last 20 bytes.
            if (CrcCalc(&buffer[i + 12], 20) == ReadU32(&buffer[i + 8])) return at + i;
        }
    }
    return std::nullopt;
}
