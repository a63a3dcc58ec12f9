// What the windows of both stand-in browser components share: a window class of the
// component's own module, whose procedure hands each message to the window's state, and
// the few plain controls those windows are made of.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace pageload {

// What one window keeps. The window owns it from WM_NCCREATE on and deletes it after
// WM_NCDESTROY; no message reaches it after that.
class WindowState {
public:
    virtual ~WindowState() = default;
    // At WM_NCCREATE, once the state is the window's, before Handle sees the message.
    virtual void Attached(HWND) {}
    // Every message from WM_NCCREATE up to, not including, WM_NCDESTROY.
    virtual LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    // At WM_NCDESTROY, just before the state is deleted.
    virtual void Destroyed() {}
};

struct WindowPlace {
    int left = 0, top = 0, width = 0, height = 0;
};

// Registers the class (once per name) and makes the window; the state is deleted when
// the window cannot be made.
HWND CreateStateWindow(const wchar_t* class_name, UINT class_style, std::unique_ptr<WindowState> state,
                       const std::wstring& caption, DWORD style, WindowPlace place, HWND parent);
// The window's state; null before WM_NCCREATE and from WM_NCDESTROY on.
WindowState* StateOf(HWND window);

// A child control of a standard class in the default GUI font, placed by its window's layout.
HWND MakeControl(HWND parent, const wchar_t* kind, DWORD style, int id, const std::wstring& text = L"");
// Line breaks shown as blanks.
std::wstring OneLine(std::wstring text);

}  // namespace pageload
