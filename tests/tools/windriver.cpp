// The tests' hands on the programs' windows: a console program run under Wine that
// finds a top-level window by its caption and reports on it or acts on it.
//   windriver wait CAPTION [MS]    wait until a visible window with that caption exists
//   windriver gone CAPTION [MS]    wait until no window with that caption exists
//   windriver rect CAPTION         print "left top width height visible"
//   windriver close CAPTION        post WM_CLOSE to it
//   windriver texts CAPTION        print "CLASS<tab>TEXT" for each window inside it (UTF-8),
//                                  and "LISTBOX-ITEM<tab>TEXT" for each item of a list box
//   windriver click CAPTION TEXT   press the button inside it whose text is TEXT
//   windriver context CAPTION CLASS X Y
//                                  ask the first window of that class inside it for its
//                                  context menu at X, Y of its client area
//   windriver menu [MS]            wait until a popup menu is open, then cancel it
// Exit code 0 on success, 1 when the window is not found (in time), 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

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

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

BOOL CALLBACK CollectWindow(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void PrintLine(const std::wstring& kind, const std::wstring& text) {
    const std::wstring line = kind + L"\t" + text + L"\n";
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void PrintTexts(HWND window) {
    for (HWND child : Descendants(window)) {
        const std::wstring kind = ClassOf(child);
        PrintLine(kind, TextOf(child));
        if (_wcsicmp(kind.c_str(), L"ListBox") != 0) continue;
        const LRESULT count = SendMessageW(child, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item(static_cast<size_t>(SendMessageW(child, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            item.resize(static_cast<size_t>(SendMessageW(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            PrintLine(L"LISTBOX-ITEM", item);
        }
    }
}

bool ClickButton(HWND window, const wchar_t* text) {
    for (HWND child : Descendants(window)) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && TextOf(child) == text) {
            SendMessageW(child, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

HWND FindInside(HWND window, const wchar_t* kind) {
    for (HWND child : Descendants(window)) {
        if (_wcsicmp(ClassOf(child).c_str(), kind) == 0) return child;
    }
    return nullptr;
}

bool AskForContextMenu(HWND window, const wchar_t* kind, int x, int y) {
    HWND target = FindInside(window, kind);
    POINT at = {x, y};
    if (!target || !ClientToScreen(target, &at)) return false;
    return PostMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(at.x, at.y)) != FALSE;
}

// Popup menus are top-level windows of class "#32768" while they are open.
bool CancelMenu(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
            return PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0) != FALSE;
        }
        if (GetTickCount() - start >= ms) return false;
        Sleep(50);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"menu") return CancelMenu(argc > 2 ? _wtoi(argv[2]) : 10000) ? 0 : 1;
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
    if (command == L"texts") {
        PrintTexts(window);
        return 0;
    }
    if (command == L"context") {
        return argc > 5 && AskForContextMenu(window, argv[3], _wtoi(argv[4]), _wtoi(argv[5])) ? 0 : (argc > 5 ? 1 : 2);
    }
    if (command == L"click") return argc > 3 && ClickButton(window, argv[3]) ? 0 : (argc > 3 ? 1 : 2);
    return 2;
}
