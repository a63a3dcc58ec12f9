/*
 * Works out the VirtualStore path for a file. It turns "/" into "\", checks without regard to
 * letter case whether the path lies in a protected folder, and rebuilds the path under the local
 * application data folder.
 */
#include "virtual_store.h"

#include "gbk_text.h"

namespace {

// "\" for "/" (never a byte of a GBK character) and without trailing separators.
std::string WithBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    while (path.size() > 1 && path.back() == '\\' && FolderOfPath(path).size() == path.size()) path.pop_back();
    return path;
}

bool IsInside(const std::string& path, const std::string& folder) {
    const std::string inner = AsciiLower(path);
    const std::string outer = AsciiLower(folder);
    if (outer.empty() || inner.compare(0, outer.size(), outer) != 0) return false;
    // The next character must be a separator, so "C:\Program Files2\x" does not count as inside
    // "C:\Program Files".
    return inner.size() == outer.size() || inner[outer.size()] == '\\';
}

}  // namespace

std::string VirtualStorePath(const std::string& path, bool virtualised,
                             const std::vector<std::string>& protected_folders, const std::string& local_app_data) {
    const std::string place = WithBackslashes(path);
    // Only paths of the form "X:\..." are handled. substr(2) keeps everything from the backslash
    // on and drops the drive.
    if (!virtualised || local_app_data.empty() || place.size() < 3 || place[1] != ':' || place[2] != '\\') return "";
    for (const std::string& folder : protected_folders) {
        if (IsInside(place, WithBackslashes(folder))) {
            return WithTrailingBackslash(local_app_data) + "VirtualStore" + place.substr(2);
        }
    }
    return "";
}
