// Paths below a folder that are reached without passing a link or a junction, for the
// programs that write and delete there as administrator. A link shows in the final path of
// what it leads to: each component's final path must be its parent's final path followed by
// its own name. Under Wine a link to a folder carries FILE_ATTRIBUTE_REPARSE_POINT but a
// link to a file carries nothing, and FILE_FLAG_OPEN_REPARSE_POINT still opens what either
// points at; the final path shows both there and on Windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The final path of an open file or folder, without the "\\?\" prefix; empty on failure.
std::wstring FinalPathOf(HANDLE handle);
// The same for a path, opened for its attributes only; empty when it cannot be opened.
std::wstring FinalPathOf(const std::wstring& path);
// Whether the entry's folder lists it (a link whose target is gone cannot be opened, yet it
// is there, and creating a file over it would create its target).
bool IsListed(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);
// Marks the open file or folder for deletion once its last handle closes: deleting by the
// handle reaches what was opened and checked, where Wine's DeleteFileW deletes what a link at
// the name points at.
bool MarkForDeletion(HANDLE handle);
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

enum class PathReach {
    kDirect,   // every component exists and was reached directly
    kMissing,  // the components before the first missing one were reached directly
    kLink,     // a component is a link, leads through one, or exists but cannot be opened
};

struct PathWalk {
    PathReach reach = PathReach::kMissing;
    // The final path of the last component reached directly (the whole path when kDirect).
    std::wstring final_path;
};

// One step of a walk: the entry at path, whose final path should be expected.
PathReach StepWithoutLinks(const std::wstring& path, const std::wstring& expected, std::wstring* final_path);

// Follows the folder (its own name counts: the folder may be a link too) and then the parts
// below it, one component at a time, stopping at the first that is missing or not direct.
PathWalk WalkWithoutLinks(const std::wstring& folder, const std::vector<std::wstring>& parts = {});
