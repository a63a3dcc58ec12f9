#include "system_library.h"

void LoadLibrariesFromSystemOnly() {
    // Bound at run time: Windows 7 has the function only with its loader update, and an
    // import it lacks would keep the program from starting at all.
    using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto set_directories = reinterpret_cast<SetDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (set_directories) set_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadLibraryAtPath(const std::string& full_path) {
    HMODULE module =
        LoadLibraryExA(full_path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without its loader update refuses the search flags; by a full path, the
    // library's own folder comes first for what it needs there too.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        module = LoadLibraryExA(full_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module;
}

HMODULE LoadSystemLibrary(const std::string& name) {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return nullptr;
    return LoadLibraryAtPath(std::string(folder, length) + "\\" + name);
}
