#include "form.h"

#include "application.h"

namespace forms {

namespace {

const char kFormClass[] = "VelmoraForm";

void RegisterFormClass(WNDPROC procedure) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    info.style = CS_DBLCLKS;
    info.lpfnWndProc = procedure;
    info.hInstance = GetModuleHandleA(nullptr);
    info.hCursor = LoadCursor(nullptr, IDC_ARROW);
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    info.lpszClassName = kFormClass;
    registered = RegisterClassExA(&info) != 0;
}

}  // namespace

Form::~Form() { Destroy(); }

bool Form::Create(const FormSpec& spec) {
    RegisterFormClass(&Form::WindowProc);
    const DWORD style = spec.framed ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
    RECT rect = {0, 0, spec.width, spec.height};
    int left = spec.left, top = spec.top;
    if (spec.centered) {
        left = (GetSystemMetrics(SM_CXSCREEN) - spec.width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - spec.height) / 2;
    }
    window_ = CreateWindowExA(0, kFormClass, spec.caption.c_str(), style | WS_CLIPCHILDREN, left, top,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              GetModuleHandleA(nullptr), this);
    return window_ != nullptr;
}

void Form::Show() {
    if (window_) ShowWindow(window_, SW_SHOW);
}

void Form::Destroy() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form) return DefWindowProcA(window, message, wparam, lparam);
    return form->Handle(message, wparam, lparam);
}

LRESULT Form::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND window = window_;
    switch (message) {
        case WM_CREATE:
            FormOpened();
            if (on_created) on_created();
            return 0;
        case WM_DESTROY:
            if (on_will_destroy) on_will_destroy();
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            FormClosed();
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace forms
