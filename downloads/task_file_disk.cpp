/*
 * Keeps a task list file's bytes on the disk behind the TaskFileStorage calls, through one handle
 * opened for reading and writing that others may only read. Open keeps that handle between calls,
 * and the other calls act on it. Replace and SetAside close it first and work on the path by name.
 * Replace writes a sibling ".new" file and renames it over the list. SetAside moves an unreadable
 * list to a free ".unreadable" name.
 */
#include "task_file_disk.h"

#include "file_helpers.h"

namespace {

// WriteFile takes a DWORD count, so the bytes go in chunks of at most 1 MiB (1u << 20). A write of
// zero bytes counts as a failure, so the loop cannot spin forever.
bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

// A missing file is success with exists false, so the caller can create it. Any other open error
// returns false.
bool TaskFileDisk::Open(bool& exists) {
    if (file_ != INVALID_HANDLE_VALUE) {
        exists = true;
        return true;
    }
    file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE) {
        exists = true;
        return true;
    }
    const DWORD error = GetLastError();
    exists = false;
    return error == ERROR_FILE_NOT_FOUND;
}

bool TaskFileDisk::Seek(uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) != 0;
}

// A short read ends the loop and the string is cut to what arrived, still returning true. A 3 MiB
// file, for example, is read in three 1 MiB chunks.
bool TaskFileDisk::ReadAll(std::string& bytes) {
    LARGE_INTEGER size;
    if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) || !Seek(0)) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!ReadFile(file_, bytes.data() + done, chunk, &read, nullptr) || read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

// On a handle opened without overlapped I/O, the OVERLAPPED offset still places each write. Offset
// 0x100000010 splits into OffsetHigh 1 and Offset 0x10.
bool TaskFileDisk::WriteAt(uint64_t offset, std::string_view bytes) {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    // Each write names its place: no separate seek.
    while (!bytes.empty()) {
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(offset);
        place.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file_, bytes.data(), chunk, &written, &place) || written == 0) return false;
        bytes.remove_prefix(written);
        offset += written;
    }
    return true;
}

bool TaskFileDisk::Truncate(uint64_t size) {
    return file_ != INVALID_HANDLE_VALUE && Seek(size) && SetEndOfFile(file_);
}

bool TaskFileDisk::Flush() { return file_ != INVALID_HANDLE_VALUE && FlushFileBuffers(file_); }

// The handle is closed first: without delete sharing, it would block the rename over the path.
// True only once the new file is open again.
bool TaskFileDisk::Replace(std::string_view bytes) {
    Close();
    const std::string fresh = path_ + ".new";
    HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
    CloseHandle(file);
    // One rename puts the whole new file in place: a reader sees the old one or the new one.
    if (!written || !MoveFileExA(fresh.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(fresh.c_str());
        return false;
    }
    bool exists = false;
    return Open(exists) && exists;
}

// Tries ".unreadable", then ".unreadable.1" up to ".999". The handle stays closed whatever the
// result.
bool TaskFileDisk::SetAside() {
    Close();
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path_ + ".unreadable" + (n ? "." + std::to_string(n) : "");
        if (FileExists(aside)) continue;
        return MoveFileExA(path_.c_str(), aside.c_str(), 0) != 0;
    }
    return false;
}

void TaskFileDisk::Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}
