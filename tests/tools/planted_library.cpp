// A library planted beside a program under the name of a library it loads (the archiver's
// SZ.DLL, or a system library such as dbghelp.dll or bcrypt.dll): when anything loads it, it
// appends its own path to the file "planted_library_loaded" in the temporary folder. It exports
// what the programs took from those libraries, so a program that used it would start and go on
// without noticing.
#include <windows.h>

extern "C" {

BOOL WINAPI SevenZipSetOwnerWindowEx(HWND, LPVOID) { return TRUE; }
int WINAPI SevenZip(HWND, LPCSTR, LPSTR, DWORD) { return 0; }
BOOL WINAPI MakeSureDirectoryPathExists(LPCSTR) { return TRUE; }
LONG WINAPI BCryptGenRandom(LPVOID, PUCHAR, ULONG, ULONG) { return 0; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH] = {};
        GetTempPathA(sizeof path, path);
        lstrcatA(path, "planted_library_loaded");
        char line[MAX_PATH + 2] = {};
        const DWORD length = GetModuleFileNameA(self, line, MAX_PATH);
        lstrcpyA(line + length, "\r\n");
        HANDLE marker = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    0, nullptr);
        DWORD written = 0;
        WriteFile(marker, line, length + 2, &written, nullptr);
        CloseHandle(marker);
    }
    return TRUE;
}

}  // extern "C"
