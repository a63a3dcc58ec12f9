/*
 * Deletes a file or a whole tree below a folder only after reaching it without crossing a link.
 * RemoveBelow and RemoveTreeBelow both go through RemoveReached, which stops on a missing or
 * linked step and otherwise hands the joined path and its checked final path to a deleter.
 * DeleteTreeChecked deletes children before their folder, and every deletion goes through
 * DeleteChecked. DeleteChecked reopens the entry without following reparse points and deletes only
 * when the handle's final path still matches the checked one.
 */
#include "link_free_removal.h"

#include <windows.h>

#include "link_free_path.h"

namespace {

// Deletes the entry at path when the handle opened on it still has the final path checked
// before; read-only files lose that attribute first.
Removal DeleteChecked(const std::wstring& path, const std::wstring& final_path) {
    // BACKUP_SEMANTICS lets a folder be opened as well as a file, OPEN_REPARSE_POINT opens a link
    // itself instead of what it points at, and sharing every mode keeps other open handles from
    // failing the open.
    const HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // A failed open counts as kLeft while the folder's listing still shows the entry, for example
    // when it is in use, and as kGone otherwise.
    if (handle == INVALID_HANDLE_VALUE) return IsListed(path) ? Removal::kLeft : Removal::kGone;
    // If the entry was swapped for a link after the walk, the handle's final path differs from the
    // checked one, and nothing is marked.
    if (!SamePath(FinalPathOf(handle), final_path)) {
        CloseHandle(handle);
        return Removal::kLink;
    }
    FILE_BASIC_INFO basic = {};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
        // A file whose only attribute was read-only would be left with 0, which
        // SetFileInformationByHandle takes as "leave unchanged", so NORMAL is written to really
        // clear it.
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    // The mark is set on the checked handle, so the entry deleted is the one whose final path was
    // compared.
    MarkForDeletion(handle);
    CloseHandle(handle);
    // Asked of the folder's listing: Wine accepts the mark on a folder that is not empty.
    return IsListed(path) ? Removal::kLeft : Removal::kGone;
}

// The tree at path, whose own final path was checked.
Removal DeleteTreeChecked(const std::wstring& path, const std::wstring& final_path) {
    // A failed GetFileAttributesW returns all bits set, directory bit included, so a missing path
    // takes the folder route; FindFirstFileW then fails and DeleteChecked reports the outcome.
    if (!(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) return DeleteChecked(path, final_path);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(JoinPath(path, L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = JoinPath(path, name);
            std::wstring child_final;
            // Children that are links or missing are skipped and stay in place, which leaves their
            // folder non-empty and makes its own DeleteChecked report kLeft; the children's own
            // results are not collected.
            if (StepWithoutLinks(child, JoinPath(final_path, name), &child_final) == PathReach::kDirect)
                DeleteTreeChecked(child, child_final);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return DeleteChecked(path, final_path);
}

// Delete is DeleteChecked or DeleteTreeChecked, called with the path as given and the final path
// the walk checked.
template <typename Delete>
Removal RemoveReached(const std::wstring& folder, const std::vector<std::wstring>& parts, Delete remove) {
    const PathWalk walk = WalkWithoutLinks(folder, parts);
    if (walk.reach == PathReach::kMissing) return Removal::kGone;
    if (walk.reach == PathReach::kLink) return Removal::kLink;
    std::wstring path = folder;
    // The path to open is rebuilt from folder and parts, not taken from the final path, so the
    // deleter reopens the very names that were walked.
    for (const std::wstring& part : parts) path = JoinPath(path, part);
    return remove(path, walk.final_path);
}

}  // namespace

Removal RemoveBelow(const std::wstring& folder, const std::vector<std::wstring>& parts) {
    return RemoveReached(folder, parts, DeleteChecked);
}

Removal RemoveTreeBelow(const std::wstring& folder, const std::vector<std::wstring>& parts) {
    return RemoveReached(folder, parts, DeleteTreeChecked);
}
