/*
 * Checks that a folder, and a chain of names under it, reach their targets without a link or
 * redirect. At each step the system's final path for the written path must equal the previous
 * step's final path joined with the name. The first step that differs, or that cannot be opened,
 * ends the walk and reports why.
 */
#include "link_free_path.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

}  // namespace

// A listing can find a name even when opening it fails, as with a link whose target is gone.
bool IsListed(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

std::wstring FinalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small, the returned count is the size needed including the
    // terminator, so the buffer is resized and the call is made again.
    if (n >= path.size()) {
        path.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= path.size()) return L"";
    path.resize(n);
    // "\\?\UNC\server\share" becomes "\\server\share" and "\\?\C:\x" becomes "C:\x", so the result
    // compares equal to a path written the ordinary way.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
    return path;
}

std::wstring FinalPathOf(const std::wstring& path) {
    // FILE_FLAG_BACKUP_SEMANTICS allows a folder to be opened. Without
    // FILE_FLAG_OPEN_REPARSE_POINT the open follows links, so the final path names their target.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return L"";
    std::wstring final_path = FinalPathOf(handle);
    CloseHandle(handle);
    return final_path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    // The ordinal comparison ignores case.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool MarkForDeletion(HANDLE handle) {
    // The file is deleted when its last handle closes, and the handle needs DELETE access.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L'\\' + name;
}

PathReach StepWithoutLinks(const std::wstring& path, const std::wstring& expected, std::wstring* final_path) {
    *final_path = FinalPathOf(path);
    if (final_path->empty()) {
        const DWORD error = GetLastError();
        // The result is missing only when the open reported not found and no listing shows the
        // name. Any other failure counts as kLink.
        const bool missing = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && !IsListed(path);
        return missing ? PathReach::kMissing : PathReach::kLink;
    }
    return SamePath(*final_path, expected) ? PathReach::kDirect : PathReach::kLink;
}

PathWalk WalkWithoutLinks(const std::wstring& folder_path, const std::vector<std::wstring>& parts) {
    const std::wstring folder = WithoutTrailingSeparators(folder_path);
    PathWalk walk;
    // The folder must lie where its parent's final path and its name say; a drive root
    // stands for itself.
    std::wstring expected = folder;
    const size_t cut = folder.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut + 1 < folder.size()) {
        // When cut is 2, the parent is "C:\" rather than "C:", because "C:" alone names the
        // drive's current folder. A root such as "C:\" has nothing after the cut and stays its own
        // expected path.
        const std::wstring parent = FinalPathOf(folder.substr(0, cut == 2 ? 3 : cut));
        // A parent that cannot be resolved returns walk as it was default-constructed.
        if (parent.empty()) return walk;
        expected = JoinPath(parent, folder.substr(cut + 1));
    }
    std::wstring path = folder;
    for (size_t i = 0;; ++i) {
        std::wstring actual;
        walk.reach = StepWithoutLinks(path, expected, &actual);
        if (walk.reach != PathReach::kDirect) return walk;
        walk.final_path = actual;
        if (i == parts.size()) return walk;
        path = JoinPath(path, parts[i]);
        // The written path extends the previous written path, while the expected path extends the
        // previous resolved path, so a link at any level shows as a mismatch. The loop makes
        // parts.size()+1 checks.
        expected = JoinPath(actual, parts[i]);
    }
}
