// Deleting below the install folder without ever passing a link or a junction. The handle
// that deletes a file or folder is the one whose final path was checked, so nothing a link
// points at is touched; a link itself stays where it is (under Wine, deleting a link to a
// file deletes the file it points at).
#pragma once
#include <string>
#include <vector>

enum class Removal {
    kGone,  // it is not there (any more)
    kLeft,  // it could not be deleted: in use, or a folder that still holds something
    kLink,  // it is a link or lies behind one, and was not touched
};

// The file or empty folder folder\parts.
Removal RemoveBelow(const std::wstring& folder, const std::vector<std::wstring>& parts);
// The folder folder\parts with everything in it but the links, which stay with it.
Removal RemoveTreeBelow(const std::wstring& folder, const std::vector<std::wstring>& parts);
