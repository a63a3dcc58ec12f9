// Drives SZ.DLL as the installer does, for the archiver's benchmark:
//   archiverdriver SZ.DLL ARCHIVE FOLDER
// prints "result=N ms=T peak_working_set=BYTES reports=R".
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

using SevenZipFn = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using SetOwnerFn = BOOL(WINAPI*)(HWND, LPVOID);
long reports = 0;

BOOL WINAPI CountReport(HWND, UINT, UINT, LPVOID) {
    ++reports;
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    HMODULE library = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) return 1;
    auto set_owner = reinterpret_cast<SetOwnerFn>(reinterpret_cast<void*>(GetProcAddress(library, "SevenZipSetOwnerWindowEx")));
    auto seven_zip = reinterpret_cast<SevenZipFn>(reinterpret_cast<void*>(GetProcAddress(library, "SevenZip")));
    if (!set_owner || !seven_zip) return 1;
    set_owner(nullptr, reinterpret_cast<LPVOID>(&CountReport));
    const std::string command = std::string("x \"") + argv[2] + "\" -hide -y \"" + argv[3] + "\\\" *";
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const int result = seven_zip(nullptr, command.c_str(), nullptr, 0);
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("result=%d ms=%.1f peak_working_set=%llu reports=%ld\n", result,
                (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart,
                static_cast<unsigned long long>(memory.PeakWorkingSetSize), reports);
    return result == 0 ? 0 : 1;
}
