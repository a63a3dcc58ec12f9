#include "product_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "gbk_text.h"

namespace {

std::string Normalised(std::string folder) {
    for (char& c : folder)
        if (c == '/') c = '\\';
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return AsciiLower(folder);
}

std::string SystemFolder(int csidl) {
    char path[MAX_PATH * 2] = {};
    if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return "";
    return Normalised(path);
}

bool IsInside(const std::string& folder, const std::string& parent) {
    return !parent.empty() && folder.size() > parent.size() && folder.compare(0, parent.size(), parent) == 0 &&
           folder[parent.size()] == '\\';
}

}  // namespace

bool IsRefusedProductFolder(const std::string& folder) {
    const std::string f = Normalised(folder);
    if (f.size() <= 2) return true;  // empty, or a drive such as "c:"
    const std::string windows = SystemFolder(CSIDL_WINDOWS);
    if (f == windows || IsInside(f, windows)) return true;
    const std::string profile = SystemFolder(CSIDL_PROFILE);
    const size_t cut = profile.rfind('\\');
    const std::string profiles = cut == std::string::npos ? "" : profile.substr(0, cut);
    for (const std::string& refused :
         {SystemFolder(CSIDL_PROGRAM_FILES), SystemFolder(CSIDL_PROGRAM_FILESX86), SystemFolder(CSIDL_PROGRAM_FILES_COMMON),
          profile, profiles, SystemFolder(CSIDL_DESKTOPDIRECTORY), SystemFolder(CSIDL_PERSONAL),
          SystemFolder(CSIDL_APPDATA), SystemFolder(CSIDL_LOCAL_APPDATA), SystemFolder(CSIDL_COMMON_APPDATA),
          SystemFolder(CSIDL_COMMON_DESKTOPDIRECTORY), SystemFolder(CSIDL_STARTMENU), SystemFolder(CSIDL_PROGRAMS)}) {
        if (!refused.empty() && f == refused) return true;
    }
    return false;
}

bool IsAcceptableInstallFolder(const std::string& folder) {
    const bool drive = folder.size() >= 3 && ((folder[0] | 0x20) >= 'a' && (folder[0] | 0x20) <= 'z') &&
                       folder[1] == ':' && folder[2] == '\\';
    if (!drive) return false;
    // GBK trail bytes never fall on these ASCII marks, so a byte search is safe.
    if (folder.find_first_of("\"<>|?*", 0) != std::string::npos || folder.find(':', 2) != std::string::npos)
        return false;
    return !IsRefusedProductFolder(folder);
}
