#include "toast_window.h"

#include "application.h"
#include "main_window.h"
#include "program_globals.h"
#include "text_convert.h"
#include "window_shadow.h"

forms::Form toast_window;

namespace {

using forms::ControlKind;

constexpr COLORREF kNoticeColour = 0xE17100;  // RGB #0071E1
constexpr COLORREF kErrorColour = 0x7600EC;   // RGB #EC0076

const forms::ControlRow kToastControls[] = {
    // The notice on one line in the middle of the box's height.
    {"bq_txt", ControlKind::kTransparentLabel, "", 0, 0, 100, 35, "", forms::kHandCursor | forms::kCentredText},
    {"时钟1", ControlKind::kTimer},
};

void OnToastCreated() {
    HWND window = toast_window.handle();
    SetWindowLongPtrA(window, GWL_EXSTYLE, WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, 220, LWA_ALPHA);
    toast_window.SetTopmost(true);  // the style change took the topmost flag away
    SetWindowShadow(window, 0xA8A8A8);
    toast_window["bq_txt"].SetTextColour(RGB(255, 255, 255));
    toast_window["bq_txt"].SetFontFace(private_font.face);
}

bool MayTakeActivation(HWND window) {
    DWORD process = 0;
    if (window == toast_window.handle() || !IsWindowVisible(window) || !IsWindowEnabled(window) ||
        !GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return false;
    const LONG_PTR ex = GetWindowLongPtrA(window, GWL_EXSTYLE);
    // Shadows and menus are helpers of another window, never one a user works in.
    return !(ex & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT));
}

BOOL CALLBACK FindTopWindow(HWND window, LPARAM found) {
    if (!MayTakeActivation(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Hidden while active, the notice would pass the activation to its owner, the main window,
// which would then come up over the window the user works in (the settings window, a
// download dialog): our window on top gets it instead, so the stacking stays as it is seen.
void HideToast() {
    if (GetForegroundWindow() == toast_window.handle()) {
        HWND top = nullptr;
        EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&top));  // from the top down
        if (top) SetForegroundWindow(top);
    }
    toast_window.Hide();
}

void OnToastTick() {
    ++toast_state.ticks;
    if (toast_state.ticks >= toast_state.seconds) {
        HideToast();
        toast_window["时钟1"].SetInterval(0);
    }
}

}  // namespace

void LoadToastWindow(HWND owner) {
    toast_window.on_created = OnToastCreated;
    toast_window.On("bq_txt", forms::Event::kLeftPressed, [](const forms::ControlEvent&) { HideToast(); });
    toast_window.On("时钟1", forms::Event::kTick, [](const forms::ControlEvent&) { OnToastTick(); });
    toast_window.Create({.caption = kToastCaption, .width = 200, .height = 35, .framed = false, .owner = owner,
                         .topmost = true},
                        kToastControls);
}

void ShowToast(const std::string& text, bool error, int seconds) {
    if (!forms::IsUiThread()) {
        forms::PostToUiThread([text, error, seconds] { ShowToast(text, error, seconds); });
        return;
    }
    forms::Control& label = toast_window["bq_txt"];
    label.SetText(text);
    const int width = TextByteLength(text) * 8 + 10;
    toast_window.SetWidth(width);
    label.SetWidth(width - 10);
    label.SetLeft(5);
    toast_window.SetBackground(error ? kErrorColour : kNoticeColour);
    toast_state = ToastState{seconds, 1};
    // Below the main window's middle, visible or not; the left stays where it was loaded.
    toast_window.SetTop(main_window.Top() + main_window.Height() - 100);
    toast_window["时钟1"].SetInterval(1000);
    toast_window.Show();
    toast_window.SetTopmost(true);  // above the main window, which a caller may show next
}
