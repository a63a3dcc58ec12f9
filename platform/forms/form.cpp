/*
 * Builds top-level windows from control tables and routes their messages to named handlers. Create
 * passes the Form as the creation parameter. WM_NCCREATE binds the window to it, and WM_CREATE
 * builds the controls from the table while it is still held, then runs on_created. Control events
 * reach handlers through a map keyed by control name and event. WM_NCDESTROY unbinds the window
 * and nulls window_, after which every window operation does nothing.
 */
#include "form.h"

#include <windowsx.h>

#include "application.h"
#include "drawing.h"
#include "tray_message.h"

namespace forms {

namespace {

const char kFormClass[] = "VelmoraForm";
constexpr UINT kTrayMessage = kTrayCallbackMessage;
// Control ids count up from here in table order, so the third row gets 1002; WM_TIMER matches
// timers by this id.
constexpr int kFirstControlId = 1000;

void RegisterFormClass(WNDPROC procedure) {
    // Stays false when registration fails, so the next Create tries again; all forms share one
    // class and WindowProc.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    info.style = CS_DBLCLKS;
    info.lpfnWndProc = procedure;
    info.hInstance = GetModuleHandleA(nullptr);
    info.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The taskbar and the switcher show the program's own icon.
    info.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    info.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    info.lpszClassName = kFormClass;
    registered = RegisterClassExA(&info) != 0;
}

// Maps the mouse message the tray sends in lparam to on_tray's codes; any other message gives 0
// and is ignored.
int TrayEventKind(LPARAM mouse_message) {
    switch (static_cast<UINT>(mouse_message)) {
        case WM_LBUTTONUP: return 1;
        case WM_LBUTTONDBLCLK: return 2;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU: return 3;
    }
    return 0;
}

}  // namespace

// LR_SHARED hands back the system's cached copy, which is why callers must not destroy it.
HICON ProgramIcon(int size) {
    if (HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, LR_SHARED))
        return static_cast<HICON>(icon);
    return LoadIconA(nullptr, IDI_APPLICATION);
}

Form::~Form() { Destroy(); }

bool Form::Create(const FormSpec& spec, std::span<const ControlRow> controls) {
    // A form already holding a window refuses to create a second one.
    if (window_) return false;
    RegisterFormClass(&Form::WindowProc);
    controls_.clear();
    // The table is read only inside CreateWindowExA, while WM_CREATE runs, and is dropped right
    // after, so the caller's rows need to live only for this call.
    rows_ = controls;
    background_ = spec.background;
    const DWORD style = spec.framed ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
    int left = spec.left, top = spec.top;
    if (spec.centered) {
        // Example: on a 1920-pixel screen, a 400-wide form gets left (1920-400)/2 = 760.
        left = (GetSystemMetrics(SM_CXSCREEN) - spec.width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - spec.height) / 2;
    }
    // WS_CLIPCHILDREN keeps the form's background fill from painting over its controls; this is
    // picked up again at WM_NCCREATE.
    CreateWindowExA(spec.topmost ? WS_EX_TOPMOST : 0, kFormClass, spec.caption.c_str(), style | WS_CLIPCHILDREN,
                    left, top, spec.width, spec.height, spec.owner, nullptr, GetModuleHandleA(nullptr), this);
    rows_ = {};
    // window_ is null here when creation failed or when the created handler destroyed the window.
    return window_ != nullptr;
}

void Form::CreateControls() {
    for (const ControlRow& row : rows_) {
        // A parent is looked up among the controls already built, so it must come earlier in the
        // table; an unknown parent name leaves the control on the form itself.
        Control* parent = row.parent && *row.parent ? Find(row.parent) : nullptr;
        const int id = kFirstControlId + static_cast<int>(controls_.size());
        controls_.push_back(std::make_unique<Control>(*this, row, parent, id));
    }
}

Control& Form::operator[](const std::string& name) {
    if (Control* control = Find(name)) return *control;
    if (!stand_in_) stand_in_ = std::make_unique<Control>(*this, ControlRow{"", ControlKind::kTimer}, nullptr, 0);
    return *stand_in_;
}

Control* Form::Find(const std::string& name) const {
    for (const auto& control : controls_)
        if (control->name() == name) return control.get();
    return nullptr;
}

void Form::On(const std::string& control, Event event, ControlHandler handler) {
    // Keyed by name rather than by Control, so handlers survive the window being created again; a
    // later On for the same pair replaces the earlier handler.
    handlers_[{control, event}] = std::move(handler);
}

void Form::Raise(const std::string& control, Event event, const ControlEvent& details) {
    const auto found = handlers_.find({control, event});
    if (found == handlers_.end() || !found->second) return;
    const ControlHandler handler = found->second;  // the handler may replace itself
    handler(details);
}

// ---- window operations ----

void Form::Show() {
    if (window_) ShowWindow(window_, SW_SHOW);
}

void Form::Hide() {
    if (window_) ShowWindow(window_, SW_HIDE);
}

void Form::Minimise() {
    if (window_) ShowWindow(window_, SW_MINIMIZE);
}

void Form::Restore() {
    if (window_) ShowWindow(window_, SW_RESTORE);
}

void Form::Activate() {
    if (window_) SetForegroundWindow(window_);
}

void Form::Destroy() {
    if (window_) DestroyWindow(window_);
}

void Form::Redraw() {
    if (window_) RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool Form::IsVisible() const { return window_ && IsWindowVisible(window_); }
bool Form::IsMinimised() const { return window_ && IsIconic(window_); }

std::string Form::Caption() const { return WindowText(window_); }

void Form::SetCaption(const std::string& caption) {
    if (window_) SetWindowTextA(window_, caption.c_str());
}

namespace {
RECT WindowRect(HWND window) {
    RECT rect = {0, 0, 0, 0};
    if (window) GetWindowRect(window, &rect);
    return rect;
}
}  // namespace

int Form::Left() const { return WindowRect(window_).left; }
int Form::Top() const { return WindowRect(window_).top; }
int Form::Width() const { const RECT r = WindowRect(window_); return r.right - r.left; }
int Form::Height() const { const RECT r = WindowRect(window_); return r.bottom - r.top; }
// Keeps the current top; SWP_NOSIZE makes the zero size be ignored, as SWP_NOMOVE does for the
// position in the width and height setters.
void Form::SetLeft(int left) { Place(left, Top(), 0, 0, SWP_NOSIZE); }
void Form::SetTop(int top) { Place(Left(), top, 0, 0, SWP_NOSIZE); }
void Form::SetWidth(int width) { Place(0, 0, width, Height(), SWP_NOMOVE); }
void Form::SetHeight(int height) { Place(0, 0, Width(), height, SWP_NOMOVE); }
void Form::Move(int left, int top, int width, int height) { Place(left, top, width, height, 0); }

void Form::Place(int left, int top, int width, int height, UINT flags) {
    // Moving or sizing never changes the z-order or takes the activation.
    if (window_) SetWindowPos(window_, nullptr, left, top, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetTopmost(bool topmost) {
    if (window_)
        SetWindowPos(window_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Form::SetBackground(COLORREF colour) {
    background_ = colour;
    Redraw();
}

void Form::SetRegion(HRGN region) {
    // When set, the window owns the region; when there is no window or the call fails, it is
    // deleted here. Either way the caller must not use it again.
    if (!window_ || !SetWindowRgn(window_, region, TRUE)) DeleteObject(region);
}

void Form::PaintBackground(HDC dc, POINT, SIZE size) const {
    const RECT all = {0, 0, size.cx, size.cy};
    HBRUSH brush = CreateSolidBrush(background_);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

void Form::StartDrag() {
    if (!window_) return;
    POINT mouse;
    GetCursorPos(&mouse);
    // Releasing capture and sending a caption press hands the mouse to the system's move loop,
    // which drags the window until the button is released.
    ReleaseCapture();
    SendMessageA(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(mouse.x, mouse.y));
}

// ---- tray icon ----

bool Form::AddTrayIcon(HICON icon, const std::string& tip) {
    if (!window_) return false;
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    // Id 1 is the form's only icon; RemoveTrayIcon deletes by the same id.
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon;
    lstrcpynA(data.szTip, tip.c_str(), sizeof data.szTip);
    // After the first success, later calls modify the icon; a failed modify leaves tray_icon_
    // true, since the icon added earlier is still there.
    tray_icon_ = Shell_NotifyIconA(tray_icon_ ? NIM_MODIFY : NIM_ADD, &data) != FALSE || tray_icon_;
    return tray_icon_;
}

void Form::RemoveTrayIcon() {
    if (!window_ || !tray_icon_) return;
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = 1;
    Shell_NotifyIconA(NIM_DELETE, &data);
    tray_icon_ = false;
}

// ---- messages ----

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages that arrive before WM_NCCREATE find no form in the user data and go to
    // DefWindowProc below.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form) return DefWindowProcA(window, message, wparam, lparam);
    try {
        return form->Handle(message, wparam, lparam);
    } catch (...) {
        // Exceptions must not unwind through the system's callback.
        return DefWindowProcA(window, message, wparam, lparam);  // a handler's failure stays in the form
    }
}

LRESULT Form::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND window = window_;
    LRESULT result = 0;
    // Messages that belong to a child control are answered by that control first, before the form
    // sees them.
    if (Control::ReflectToChild(message, wparam, lparam, &result)) return result;
    auto run = [](const std::function<void()>& handler) {
        if (handler) handler();
    };
    switch (message) {
        case WM_CREATE:
            // The form is counted as open before its created handler runs, and its controls exist
            // by then so the handler can use them.
            FormOpened();
            CreateControls();
            run(on_created);
            // A form that its own created handler destroyed (a question declined at start)
            // ends the program when it was the last one.
            if (!window_ && OpenFormCount() == 0) EndProgram(0);
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            // Fills the whole client area; returning 1 tells the system the background is already
            // erased.
            PaintBackground(reinterpret_cast<HDC>(wparam), {0, 0}, {client.right, client.bottom});
            return 1;
        }
        case WM_TIMER:
            // Timer ids are the controls' ids, so only the timer whose id matches ticks.
            for (const auto& control : controls_)
                if (control->kind() == ControlKind::kTimer && control->id() == static_cast<int>(wparam))
                    control->Tick();
            return 0;
        case WM_LBUTTONDOWN:
            if (drag_anywhere) StartDrag();
            return 0;
        case WM_CLOSE:
            if (on_can_close && !on_can_close()) return 0;
            // window_ is checked again because on_can_close may already have destroyed the window.
            if (window_) DestroyWindow(window_);
            return 0;
        case WM_ENDSESSION:
            // The session ends: a form that refuses to close still goes, with its
            // will-be-destroyed handler, rather than being killed with the process.
            if (wparam && window_) DestroyWindow(window_);
            return 0;
        case WM_ACTIVATE:
            run(LOWORD(wparam) == WA_INACTIVE ? on_deactivated : on_activated);
            // Activation and focus messages break to DefWindowProc, so the default handling still
            // follows the handler.
            break;
        case WM_MOVE:
            run(on_moved);
            break;
        case WM_SIZE:
            // Restoring from minimised raises on_resized again with the restored size.
            if (wparam != SIZE_MINIMIZED) run(on_resized);
            break;
        case WM_SETFOCUS:
            run(on_got_focus);
            break;
        case WM_CHAR:
            if (on_char) on_char(static_cast<int>(wparam));
            return 0;
        case WM_KEYDOWN:
            if (on_key_down) on_key_down(static_cast<int>(wparam));
            return 0;
        case kTrayMessage:
            if (const int kind = TrayEventKind(lparam); kind && on_tray) on_tray(kind);
            return 0;
        case WM_DESTROY:
            run(on_will_destroy);
            // Done here, while window_ is still set, because RemoveTrayIcon needs the window.
            RemoveTrayIcon();
            return 0;
        case WM_NCDESTROY:
            // Unbinding first sends any later messages straight to DefWindowProc; FormClosed comes
            // after window_ is cleared.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            FormClosed();
            return DefWindowProcA(window, message, wparam, lparam);
    }
    if (!window_) return 0;  // a handler destroyed the window
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace forms
