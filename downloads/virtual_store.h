// Where Windows keeps the files a virtualised program writes into a protected folder (UAC
// file virtualisation): the copy of the path without its drive under "<local application
// data>\VirtualStore". Programs that are not virtualised, Explorer among them, see only the
// protected folder itself.
#pragma once
#include <string>
#include <vector>

// The VirtualStore copy of a full path, when the program is virtualised and the path lies
// in one of the protected folders (full paths; letter case and "/" for "\" do not count);
// else empty.
std::string VirtualStorePath(const std::string& path, bool virtualised,
                             const std::vector<std::string>& protected_folders, const std::string& local_app_data);
