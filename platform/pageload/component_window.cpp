/*
 * Gives each window a WindowState object that lives in the window's GWLP_USERDATA slot, and routes
 * every message through one procedure to it. CreateStateWindow registers the class once per name
 * and passes the state's unique_ptr as the creation parameter. StateWindowProc takes ownership at
 * WM_NCCREATE and deletes the state at WM_NCDESTROY.
 */
#include "component_window.h"

#include <mutex>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace pageload {

namespace {

// The module this code is linked into: the component's DLL.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

LRESULT CALLBACK StateWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The creation parameter is CreateStateWindow's owner of the state: taking it over
        // here leaves nothing to delete there once the window holds it.
        void* parameter = reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams;
        auto* owner = static_cast<std::unique_ptr<WindowState>*>(parameter);
        // A null parameter or an empty state leaves the slot unset, so the window runs on
        // DefWindowProcW alone.
        if (owner && *owner) {
            WindowState* state = owner->release();
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            state->Attached(window);
        }
    }
    WindowState* state = StateOf(window);
    if (!state) return DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The slot is cleared before Destroyed runs, so StateOf already returns null inside it,
        // and any message sent meanwhile falls to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        state->Destroyed();
        delete state;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return state->Handle(window, message, wparam, lparam);
}

void RegisterStateClass(const wchar_t* class_name, UINT class_style) {
    // The static mutex makes threads that create the first window of a class at the same time
    // register it only once. A later call with the same name keeps the first call's class style.
    static std::mutex lock;
    const std::lock_guard<std::mutex> held(lock);
    WNDCLASSEXW kind = {};
    kind.cbSize = sizeof kind;
    if (GetClassInfoExW(Module(), class_name, &kind)) return;
    kind.style = class_style;
    kind.lpfnWndProc = StateWindowProc;
    kind.hInstance = Module();
    kind.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    kind.lpszClassName = class_name;
    RegisterClassExW(&kind);
}

}  // namespace

HWND CreateStateWindow(const wchar_t* class_name, UINT class_style, std::unique_ptr<WindowState> state,
                       const std::wstring& caption, DWORD style, WindowPlace place, HWND parent) {
    RegisterStateClass(class_name, class_style);
    // If creation fails before WM_NCCREATE, the unique_ptr still owns the state and deletes it on
    // return.
    return CreateWindowExW(0, class_name, caption.c_str(), style, place.left, place.top, place.width, place.height,
                           parent, nullptr, Module(), &state);
}

WindowState* StateOf(HWND window) {
    return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND MakeControl(HWND parent, const wchar_t* kind, DWORD style, int id, const std::wstring& text) {
    HWND control = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

// Each CR and each LF becomes its own blank, so "a\r\nb" becomes "a  b".
std::wstring OneLine(std::wstring text) {
    for (wchar_t& c : text) {
        if (c == L'\r' || c == L'\n') c = L' ';
    }
    return text;
}

}  // namespace pageload
