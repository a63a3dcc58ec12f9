// A library planted beside the installer under the archiver's name: when anything loads it,
// it leaves the file "planted_library_loaded" in the temporary folder, and it exports the
// archiver's two names, so a program that used it would go on without noticing.
#include <windows.h>

extern "C" {

BOOL WINAPI SevenZipSetOwnerWindowEx(HWND, LPVOID) { return TRUE; }
int WINAPI SevenZip(HWND, LPCSTR, LPSTR, DWORD) { return 0; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH] = {};
        GetTempPathA(sizeof path, path);
        lstrcatA(path, "planted_library_loaded");
        CloseHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    return TRUE;
}

}  // extern "C"
