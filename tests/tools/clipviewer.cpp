// A program of the clipboard viewer chain, for the tests: joins the chain, follows the
// chain's rules, and appends one UTF-8 line per clipboard-change notice to LOG: "notice"
// and the clipboard's text. Its window (caption "clipviewer") ends it when closed.
//   clipviewer LOG
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring log_path;
HWND next_viewer = nullptr;

void Append(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    bytes += '\n';
    HANDLE file = CreateFileW(log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring ClipboardText(HWND window) {
    std::wstring text;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(window)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = chars;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
            break;
        }
        Sleep(10);
    }
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    return text;
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DRAWCLIPBOARD:
            Append(L"notice " + ClipboardText(window));
            if (next_viewer) SendMessageW(next_viewer, message, wparam, lparam);
            return 0;
        case WM_CHANGECBCHAIN:
            if (reinterpret_cast<HWND>(wparam) == next_viewer) {
                next_viewer = reinterpret_cast<HWND>(lparam);
            } else if (next_viewer) {
                SendMessageW(next_viewer, message, wparam, lparam);
            }
            return 0;
        case WM_DESTROY:
            ChangeClipboardChain(window, next_viewer);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    log_path = argv[1];
    WNDCLASSW info = {};
    info.lpfnWndProc = ViewerProc;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"VelmoraTestClipboardViewer";
    RegisterClassW(&info);
    HWND window = CreateWindowW(info.lpszClassName, L"clipviewer", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                info.hInstance, nullptr);
    if (!window) return 1;
    next_viewer = SetClipboardViewer(window);
    Append(L"joined");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
