// The archive file as the 7z decoder reads it: a seekable stream over a Windows file, and
// where in that file the archive starts (right after a program's image, or at 0).
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include "7zTypes.h"
}

// The decoder's stream interface over a file handle; vt comes first, so the decoder's
// pointer to it is a pointer to the whole.
struct FileStream {
    ISeekInStream vt;
    HANDLE file;
};

class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile();

    bool Open(const std::wstring& path);
    // The offset of the first valid 7z start header at or after the end of the program image
    // (the whole file when it is no program): a program that carries this library's bytes
    // holds the signature inside its image, so the search never looks there.
    std::optional<uint64_t> FindArchiveStart();
    ISeekInStream* stream() { return &stream_.vt; }
    uint64_t size() const { return size_; }

private:
    uint64_t ImageEnd();
    bool ReadAt(uint64_t offset, void* buffer, size_t size);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t size_ = 0;
    FileStream stream_ = {};
};
