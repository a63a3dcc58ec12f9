// The tests' hands on the programs' windows: a console program run under Wine that
// finds a top-level window by its caption and reports on it or acts on it.
//   windriver wait CAPTION [MS]    wait until a visible window with that caption exists
//   windriver gone CAPTION [MS]    wait until no window with that caption exists
//   windriver rect CAPTION         print "left top width height visible"
//   windriver close CAPTION        post WM_CLOSE to it
// Exit code 0 on success, 1 when the window is not found (in time), 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND FindByCaption(const wchar_t* caption) { return FindWindowW(nullptr, caption); }

bool WaitFor(const wchar_t* caption, DWORD ms, bool present) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindByCaption(caption);
        const bool found = window && (!present || IsWindowVisible(window));
        if (found == present) return true;
        if (GetTickCount() - start >= ms) return false;
        Sleep(50);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
    const wchar_t* caption = argv[2];
    const DWORD ms = argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : 10000;
    if (command == L"wait") return WaitFor(caption, ms, true) ? 0 : 1;
    if (command == L"gone") return WaitFor(caption, ms, false) ? 0 : 1;
    HWND window = FindByCaption(caption);
    if (!window) return 1;
    if (command == L"rect") {
        RECT r;
        GetWindowRect(window, &r);
        std::printf("%ld %ld %ld %ld %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                    IsWindowVisible(window) ? 1 : 0);
        return 0;
    }
    if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    return 2;
}
