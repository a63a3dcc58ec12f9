/*
 * Writes one archive file under a temporary name and moves it into place, with every step checked
 * against final paths. Create opens the name exclusively and compares the created file's final
 * path with the expected one. Write appends the bytes. MoveInto flushes, renames through the
 * handle to the NT form of the expected path, and then checks by name that the target reaches this
 * same file. The destructor deletes the file unless MoveInto has succeeded, so every early return
 * before that leaves nothing behind.
 */
#include "part_file.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "link_free_path.h"
#include "payload_extractor.h"

namespace {

// The NT form of a final path, which a rename by handle takes as its target.
std::wstring NtPathOf(const std::wstring& path) {
    if (path.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + path.substr(2);
    return L"\\??\\" + path;
}

// Two handles refer to the same file when they share a volume serial number and the full 64-bit
// file index. The result is false if either query fails.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

PartFile::~PartFile() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // The file is marked for deletion before it is closed, so closing the last handle removes an
    // unplaced part file.
    if (!placed_) MarkForDeletion(handle_);
    CloseHandle(handle_);
}

int PartFile::Create(const std::wstring& path, const std::wstring& expected) {
    // CREATE_NEW fails on any existing name instead of opening it. Share mode 0 keeps other
    // openers out while the handle lives.
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? kExtractLinkInPath : kExtractWriteFailed;
    }
    return SamePath(FinalPathOf(handle_), expected) ? kExtractOk : kExtractLinkInPath;
}

bool PartFile::Write(const void* data, DWORD size) {
    DWORD done = 0;
    return WriteFile(handle_, data, size, &done, nullptr) && done == size;
}

int PartFile::MoveInto(const std::wstring& target, const std::wstring& expected) {
    if (!FlushFileBuffers(handle_)) return kExtractWriteFailed;
    const std::wstring name = NtPathOf(expected);
    // The buffer holds the fixed header plus the name; FileNameLength gives the name's byte count,
    // so no terminator is needed.
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The rename goes to the already checked final path, not to target. Whatever stands at that
    // path is replaced, and a link there is never followed.
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), name.size() * sizeof(wchar_t));
    if (!SetFileInformationByHandle(handle_, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
        return kExtractWriteFailed;
    // placed_ is set only after this check passes. On a failure the destructor still deletes the
    // file, even though it has been renamed.
    if (!IsAt(target, expected)) return kExtractLinkInPath;
    placed_ = true;
    return kExtractOk;
}

// Asked of the path rather than of the handle: under Wine a handle moved over an existing
// name goes on reporting its old name.
bool PartFile::IsAt(const std::wstring& path, const std::wstring& expected) const {
    const HANDLE found = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (found == INVALID_HANDLE_VALUE) return false;
    const bool here = SameFile(handle_, found) && SamePath(FinalPathOf(found), expected);
    CloseHandle(found);
    return here;
}
