#include "message_box.h"

#include <windows.h>

#include <cstring>

namespace forms {

namespace {

// A box holds the program until it is answered, so no topmost window of ours (the settings
// window, the ball, a player kept in front) may cover it. MB_TOPMOST says so, but not every
// system honours it for a box without an owner: the box is also raised as it activates.
LRESULT CALLBACK RaiseBox(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wparam);
        char kind[16] = {};
        GetClassNameA(window, kind, sizeof kind);
        if (std::strcmp(kind, "#32770") == 0 && !(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST))
            SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

int ShowBox(const std::string& text, const std::string& caption, UINT buttons) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, RaiseBox, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), buttons | MB_TASKMODAL | MB_TOPMOST);
    if (hook) UnhookWindowsHookEx(hook);
    return answer;
}

}  // namespace

void ShowMessage(const std::string& text, const std::string& caption) { ShowBox(text, caption, MB_OK); }

bool AskOkCancel(const std::string& text, const std::string& caption, DefaultAnswer default_answer) {
    const UINT default_button = default_answer == DefaultAnswer::kCancel ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    return ShowBox(text, caption, MB_OKCANCEL | default_button) == IDOK;
}

}  // namespace forms
