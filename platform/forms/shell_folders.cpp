/*
 * Wraps shell and Win32 calls for special folders, shortcut files, the open verb, INI values and
 * recursive folder deletion. Where a wide API is used, texts are widened from GBK with
 * WideFromGbk, and the ANSI calls take them as given. DeleteFolderTree refuses drive roots through
 * IsDriveRoot, then empties the folder with DeleteInside. DeleteInside recurses into real
 * subfolders and removes links without following them.
 */
#include "shell_folders.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "com_apartment.h"
#include "gbk_text.h"
#include "com_dispatch.h"

namespace forms {

namespace {

bool IsDriveRoot(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
    if (f.size() == 2 && f[1] == ':') return true;
    // Other roots, such as the root of a UNC share, are left to PathIsRoot.
    return PathIsRootA(WithTrailingBackslash(folder).c_str()) != FALSE;
}

void DeleteInside(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        const DWORD attributes = found.dwFileAttributes;
        // The read-only attribute is cleared first, because DeleteFile and RemoveDirectory refuse
        // read-only items.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to a folder goes as a link; what it points at stays.
            if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteInside(path);
            // Failures are not reported here. DeleteFolderTree checks afterwards whether the
            // folder is gone.
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::string SpecialFolder(int kind) {
    // The table is indexed by kind - 1. Kind 11 never reads its entry, because GetTempPath answers
    // it.
    static const int kFolders[] = {CSIDL_PERSONAL, CSIDL_FAVORITES, CSIDL_DESKTOPDIRECTORY, CSIDL_FONTS,
                                   CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_APPDATA, CSIDL_WINDOWS,
                                   CSIDL_SYSTEM, 0, CSIDL_INTERNET_CACHE};
    if (kind < 1 || kind > 12) return "";
    // The buffer is twice MAX_PATH for GetTempPath; SHGetFolderPath writes at most MAX_PATH.
    char path[MAX_PATH * 2] = {};
    if (kind == 11) {
        if (!GetTempPathA(sizeof path, path)) return "";
    } else if (SHGetFolderPathA(nullptr, kFolders[kind - 1], nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        return "";
    }
    // Every non-empty answer ends with a backslash.
    return WithTrailingBackslash(path);
}

bool CreateShortcutFile(const std::string& link, const std::string& target, const std::string& arguments,
                        const std::string& working_folder, const std::string& description, const std::string& icon,
                        int icon_index) {
    ComScope com;
    IShellLinkW* shell_link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link))))
        return false;
    // Each text is widened from GBK for the wide shell link interface. Only the result of the save
    // decides the return value.
    shell_link->SetPath(WideFromGbk(target).c_str());
    if (!arguments.empty()) shell_link->SetArguments(WideFromGbk(arguments).c_str());
    if (!working_folder.empty()) shell_link->SetWorkingDirectory(WideFromGbk(working_folder).c_str());
    if (!description.empty()) shell_link->SetDescription(WideFromGbk(description).c_str());
    if (!icon.empty()) shell_link->SetIconLocation(WideFromGbk(icon).c_str(), icon_index);
    IPersistFile* file = nullptr;
    bool saved = false;
    if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // TRUE makes the saved file the link object's current file.
        saved = SUCCEEDED(file->Save(WideFromGbk(link).c_str(), TRUE));
        file->Release();
    }
    shell_link->Release();
    return saved;
}

bool OpenWithShell(const std::string& file, const std::string& parameters) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC lets the launch complete before the function returns.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info) != FALSE;
}

bool WriteIniText(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

std::string ReadIniText(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& default_value) {
    // A value longer than the buffer comes back cut to 4095 characters.
    char buffer[4096] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), default_value.c_str(), buffer, sizeof buffer, file.c_str());
    return buffer;
}

bool DeleteFolderTree(const std::string& folder) {
    // An empty path or a drive root returns false before anything is touched.
    if (folder.empty() || IsDriveRoot(folder)) return false;
    std::wstring wide = WideFromGbk(folder);
    while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A missing folder counts as already deleted, while a file at the path is refused.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // A folder that is itself a link is removed without emptying what it points at.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteInside(wide);
    RemoveDirectoryW(wide.c_str());
    // Success means the folder is gone, whatever the individual deletes returned.
    return GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace forms
