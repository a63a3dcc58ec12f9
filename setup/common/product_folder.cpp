#include "product_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "com_dispatch.h"
#include "comparable_path.h"

namespace {

// The folder as Windows itself takes it where the product uses it, without its trailing
// separators: "." and ".." applied, "/" as "\", the trailing dots and blanks of its name
// dropped, a short name of an existing folder long again. A drive root reads "c:".
std::wstring Resolved(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.empty()) return L"";
    std::wstring full = FullPathOf(folder);
    if (full.empty()) return L"";
    std::wstring longer(full.size() + MAX_PATH, L'\0');
    const DWORD n = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (n > 0 && n < longer.size()) full.assign(longer.c_str(), n);
    while (!full.empty() && full.back() == L'\\') full.pop_back();
    return full;
}

std::wstring SystemFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return L"";
    return Resolved(path);
}

bool Same(const std::wstring& a, const std::wstring& b) {
    return !b.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsInside(const std::wstring& folder, const std::wstring& parent) {
    return !parent.empty() && folder.size() > parent.size() && folder[parent.size()] == L'\\' &&
           Same(folder.substr(0, parent.size()), parent);
}

}  // namespace

bool IsRefusedProductFolder(const std::string& folder) {
    const std::wstring f = Resolved(WideFromGbk(folder));
    // Empty, unresolvable, a drive root, or a bare drive such as "c:" (which names its current folder).
    if (folder.size() <= 2 || f.size() <= 2) return true;
    const std::wstring windows = SystemFolder(CSIDL_WINDOWS);
    if (Same(f, windows) || IsInside(f, windows)) return true;
    const std::wstring profile = SystemFolder(CSIDL_PROFILE);
    const size_t cut = profile.rfind(L'\\');
    const std::wstring profiles = cut == std::wstring::npos ? L"" : profile.substr(0, cut);
    for (const std::wstring& refused :
         {SystemFolder(CSIDL_PROGRAM_FILES), SystemFolder(CSIDL_PROGRAM_FILESX86), SystemFolder(CSIDL_PROGRAM_FILES_COMMON),
          profile, profiles, SystemFolder(CSIDL_DESKTOPDIRECTORY), SystemFolder(CSIDL_PERSONAL),
          SystemFolder(CSIDL_APPDATA), SystemFolder(CSIDL_LOCAL_APPDATA), SystemFolder(CSIDL_COMMON_APPDATA),
          SystemFolder(CSIDL_COMMON_DESKTOPDIRECTORY), SystemFolder(CSIDL_STARTMENU), SystemFolder(CSIDL_PROGRAMS)}) {
        if (Same(f, refused)) return true;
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
