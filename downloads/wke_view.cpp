/*
 * Wraps a browser view from ewe.dll behind WkeView. Each engine function is looked up by name at
 * its first use and cached, and the program's GBK texts reach the engine as UTF-16 through
 * wke_text. CreateInWindow must run first, since nearly every method passes view_. It stores this
 * object as the view's user data; the static entry points fetch it back and forward prompt,
 * console, ready and layered-paint events to the handlers the object holds. The element helpers
 * turn a selector into a script expression and run it, and the input helpers either post messages
 * to the view's window or drive the system keyboard and mouse.
 */
#include "wke_view.h"

#include <cstring>

#include "js_escape.h"
#include "library_binding.h"
#include "wke_text.h"

// Built at static initialisation with its own EntryPoints, but it has no view until
// CreateInWindow.
WkeView download_view;

namespace {

OutsideLibrary& Ewe() {
    // Built on first use and never destroyed, so no destructor at exit runs while the cached
    // function pointers may still be called.
    static auto* library = new OutsideLibrary("ewe.dll");  // used until the process ends
    return *library;
}

}  // namespace

// The ewe.dll function of that name, bound at its first call.
#define EWE(name) ([] { static const auto fn = Ewe().Get<decltype(&name)>(#name); return fn; }())

namespace {

// The view's picture pushed to a layered host window.
BOOL PaintLayeredWindow(HWND window, const RECT* area, HDC source) {
    // The size comes from the window rectangle, and the source is drawn from its origin with
    // per-pixel alpha at full constant opacity. area is only checked for null. A null destination
    // point leaves the window where it is.
    RECT place;
    if (!window || !source || !area || !GetWindowRect(window, &place)) return FALSE;
    SIZE size = {place.right - place.left, place.bottom - place.top};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return UpdateLayeredWindow(window, nullptr, nullptr, &size, source, &origin, 0, &blend, ULW_ALPHA);
}

// A wide text as bytes with its terminator (2 bytes per unit plus 2); empty for null.
Bytes WideBytes(const wchar_t* text) {
    // L"ab" is 3 units with the terminator, which gives 6 bytes.
    if (!text) return {};
    const size_t units = std::wcslen(text) + 1;
    const auto* first = reinterpret_cast<const unsigned char*>(text);
    return Bytes(first, first + units * 2);
}

// Writes the lowest size bytes of value first; at + size must lie within out.
void PutLittleEndian(Bytes* out, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) (*out)[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A 32-bit top-down BMP file around the pixels.
Bytes BmpFile(int width, int height, const Bytes& pixels) {
    // 54 bytes: a 14-byte file head and a 40-byte info head, then the pixels.
    Bytes file(54);
    const auto pixel_bytes = static_cast<uint32_t>(pixels.size());
    file[0] = 'B';
    file[1] = 'M';
    // The total file size: a 2x2 image has 16 pixel bytes, which makes 70.
    PutLittleEndian(&file, 2, 54 + pixel_bytes, 4);
    PutLittleEndian(&file, 10, 54, 4);
    PutLittleEndian(&file, 14, 40, 4);
    PutLittleEndian(&file, 18, static_cast<uint32_t>(width), 4);
    // A negative height stores the rows top-down, in the order wkePaint fills them.
    PutLittleEndian(&file, 22, static_cast<uint32_t>(-height), 4);
    PutLittleEndian(&file, 26, 1, 2);
    PutLittleEndian(&file, 28, 32, 2);
    // Compression 0: the pixels are stored uncompressed.
    PutLittleEndian(&file, 30, 0, 4);
    PutLittleEndian(&file, 34, pixel_bytes, 4);
    PutLittleEndian(&file, 38, 3780, 4);
    PutLittleEndian(&file, 42, 3780, 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

}  // namespace

// Each object owns its own EntryPoints.
WkeView::WkeView() : entry_points_(std::make_unique<EntryPoints>()) {}

// EntryPoints is copied deeply so that the two objects do not share it; the handles and handlers
// are copied as values.
WkeView::WkeView(const WkeView& other)
    : host_window_(other.host_window_),
      view_(other.view_),
      entry_points_(std::make_unique<EntryPoints>(*other.entry_points_)),
      prompt_handler_(other.prompt_handler_),
      console_handler_(other.console_handler_),
      ready_handler_(other.ready_handler_),
      wke_window_(other.wke_window_) {}

WkeView& WkeView::operator=(const WkeView& other) {
    if (this != &other) {
        // The copy is built in a local first, so a failed allocation leaves *this unchanged.
        WkeView copy(other);
        host_window_ = copy.host_window_;
        view_ = copy.view_;
        entry_points_ = std::move(copy.entry_points_);
        prompt_handler_ = copy.prompt_handler_;
        console_handler_ = copy.console_handler_;
        ready_handler_ = copy.ready_handler_;
        wke_window_ = copy.wke_window_;
    }
    return *this;
}

// Static functions: they find their object through the view's user data, not through EntryPoints.
void WkeView::SetCallbacks() {
    entry_points_->prompt_box = PromptBoxEntry;
    entry_points_->console_message = ConsoleMessageEntry;
    entry_points_->document_ready = DocumentReadyEntry;
}

bool WkeView::CreateInWindow(HWND host_window, bool transparent) {
    // One view per object: a second call fails until Close clears view_.
    if (view_) return false;
    host_window_ = host_window;
    wke_window_ = EWE(wkeCreateWindow)(host_window);
    view_ = EWE(wkeGetWebView)(EWE(wkeGetFromWindow)(wke_window_));
    // The entry points cast this pointer back, so the object must stay at this address while the
    // view can call back.
    EWE(wkeSetUserData)(view_, this);
    SetCallbacks();
    // A transparent view makes the host layered, and the engine's paints go to LayeredPaintEntry,
    // which pushes them with UpdateLayeredWindow.
    if (transparent) {
        SetWindowLongW(host_window, GWL_EXSTYLE, GetWindowLongW(host_window, GWL_EXSTYLE) | WS_EX_LAYERED);
        EWE(wkeSetTransparent)(view_, 1);
        EWE(wkeLimitPlugins)(view_, 1);
        EWE(wkeWindowOnPaint)(EWE(wkeGetFromWindow)(wke_window_), LayeredPaintEntry);
    }
    RECT client = {0, 0, 0, 0};
    GetClientRect(host_window, &client);
    HWND view_window = EWE(wkeGetHostWindow)(view_);
    // The client rectangle starts at 0,0, so right and bottom are the width and height; FALSE
    // skips the repaint.
    MoveWindow(view_window, client.left, client.top, client.right, client.bottom, FALSE);
    ShowWindow(view_window, SW_SHOWNORMAL);
    // True when the engine returned a view.
    return view_ != nullptr;
}

void WkeView::Close() {
    if (!view_) return;
    // WM_CLOSE is sent and handled before the handle is forgotten. Methods called after this pass
    // a null view.
    SendMessageA(EWE(wkeGetHostWindow)(view_), WM_CLOSE, 0, 0);
    view_ = nullptr;
}

HWND WkeView::GetHostWindow() { return EWE(wkeGetHostWindow)(view_); }

void WkeView::MoveTo(int x, int y, int width, int height) {
    MoveWindow(EWE(wkeGetHostWindow)(view_), x, y, width, height, FALSE);
}

// The 8-bit text is converted with its terminator. A failed conversion gives empty bytes, which
// WidePointer passes as an empty text.
void WkeView::LoadUrl(const std::string& url) { LoadUrlW(GbkToUtf16(url)); }
void WkeView::LoadUrlW(const Bytes& url) { EWE(wkeLoadURL)(view_, WidePointer(url)); }
void WkeView::LoadHtml(const std::string& html) { LoadHtmlW(GbkToUtf16(html)); }
void WkeView::LoadHtmlW(const Bytes& html) { EWE(wkeLoadHTML)(view_, WidePointer(html)); }
void WkeView::LoadFile(const std::string& path) { LoadFileW(GbkToUtf16(path)); }
void WkeView::LoadFileW(const Bytes& path) { EWE(wkeLoadFile)(view_, WidePointer(path)); }
void WkeView::PostUrl(const std::string& url, const Bytes& body) { PostUrlW(GbkToUtf16(url), body); }

void WkeView::PostUrlW(const Bytes& url, const Bytes& body) {
    // The body goes to the engine raw, with its byte count; it is not converted.
    EWE(wkePostURL)(view_, WidePointer(url), reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()));
}

void WkeView::LimitPlugins(bool limit) { EWE(wkeLimitPlugins)(view_, limit ? 1 : 0); }
int32_t WkeView::GetLoadingStatus() { return EWE(wkeGetLoadingStatus)(view_); }
void WkeView::StopLoading() { EWE(wkeStopLoading)(view_); }
void WkeView::Reload() { EWE(wkeReload)(view_); }
void WkeView::SetFocus() { EWE(wkeSetFocus)(view_); }
void WkeView::KillFocus() { EWE(wkeKillFocus)(view_); }
std::string WkeView::GetTitle() { return Utf16ToGbk(EWE(wkeTitleW)(view_)); }

// "#go" gives document.getElementById('go'), ".row" gives the first element of that class and "@q"
// the first element of that name. The rest is escaped, so a quote stays inside the literal. An
// empty selector or any other first character gives nothing, and the callers then run no script
// and return an empty text.
std::optional<std::string> WkeView::ElementLookup(const std::string& selector) {
    if (selector.empty()) return std::nullopt;
    const std::string name = EscapeJsString(selector.substr(1));
    switch (selector[0]) {
    case '#': return "document.getElementById('" + name + "')";
    case '.': return "document.getElementsByClassName('" + name + "')[0]";
    case '@': return "document.getElementsByName('" + name + "')[0]";
    default: return std::nullopt;
    }
}

void WkeView::CallElementMethod(const std::string& selector, const std::string& method) {
    if (const auto element = ElementLookup(selector)) RunScript(*element + "." + method + "();");
}

std::string WkeView::GetElementHtml(const std::string& selector) {
    const auto element = ElementLookup(selector);
    return element ? RunScriptText(*element + ".outerHTML;") : "";
}

std::string WkeView::GetElementAtPoint(int x, int y, const std::string& property) {
    // x and y are written as decimals, and the property is appended as given.
    return RunScriptText("document.elementFromPoint(" + std::to_string(x) + "," + std::to_string(y) + ")." + property);
}

void WkeView::SetElementProperty(const std::string& selector, const std::string& property, const std::string& value) {
    if (const auto element = ElementLookup(selector)) {
        // The value is escaped and assigned as a quoted string.
        RunScript(*element + "." + property + "='" + EscapeJsString(value) + "';");
    }
}

std::string WkeView::GetElementProperty(const std::string& selector, const std::string& property) {
    const auto element = ElementLookup(selector);
    return element ? RunScriptText(*element + "." + property + ";") : "";
}

std::string WkeView::GetElementValue(const std::string& selector) {
    const auto element = ElementLookup(selector);
    return element ? RunScriptText(*element + ".value;") : "";
}

void WkeView::SetElementValue(const std::string& selector, const std::string& value) {
    if (const auto element = ElementLookup(selector)) RunScript(*element + ".value='" + EscapeJsString(value) + "';");
}

std::string WkeView::ScriptValueText(wkeJSValue value) {
    // Converts the value to text in the view's global state, then to GBK.
    return Utf16ToGbk(EWE(wkeJSToString)(GlobalExec(), value));
}

bool WkeView::EnsureJQuery() {
    // Any text other than "undefined" counts as jQuery being present. Otherwise JQueryScript's
    // text is run, and success means its result reads "true".
    if (ScriptValueText(RunScript("jQuery")) != "undefined") return true;
    return ScriptValueText(RunScript(JQueryScript())) == "true";
}

void WkeView::PressKey(int key_code, int mode, HWND window) {
    // A null window means the engine's window.
    if (!window) window = wke_window_;
    // Mode 0 posts key down and up to the window, so no focus is needed. Mode 1 sends them
    // system-wide to whatever window has the focus. Any other mode does nothing.
    if (mode == 0) {
        PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(key_code), 0);
        PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(key_code), 0);
    } else if (mode == 1) {
        keybd_event(static_cast<BYTE>(key_code), 0, KEYEVENTF_EXTENDEDKEY, 0);
        keybd_event(static_cast<BYTE>(key_code), 0, KEYEVENTF_KEYUP, 0);
    }
}

void WkeView::ClickMouse(int type, int x, int y, int mode, HWND window) {
    if (!window) window = wke_window_;
    // Type 1 is a left click, 2 a left double-click, 3 a right click and 4 a right double-click;
    // any other type does nothing.
    if (type < 1 || type > 4) return;
    if (mode == 0) {
        // x goes in the low 16 bits and y in the high 16 bits: (10, 20) gives 0x0014000A.
        const LPARAM at = static_cast<LPARAM>(static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
        switch (type) {
        case 1:
            // SendMessageA waits until each message is handled; wParam 1 marks the button as held
            // on the down message.
            SendMessageA(window, WM_LBUTTONDOWN, 1, at);
            SendMessageA(window, WM_LBUTTONUP, 0, at);
            break;
        // Only the double-click message is sent, with no down or up around it.
        case 2: SendMessageA(window, WM_LBUTTONDBLCLK, 1, at); break;
        case 3:
            SendMessageA(window, WM_RBUTTONDOWN, 1, at);
            SendMessageA(window, WM_RBUTTONUP, 0, at);
            break;
        case 4: SendMessageA(window, WM_RBUTTONDBLCLK, 1, at); break;
        }
    } else if (mode == 1) {
        RECT place = {0, 0, 0, 0};
        // Mode 1 moves the real cursor to x,y counted from the host window's screen rectangle,
        // then presses at the cursor.
        GetWindowRect(host_window_, &place);
        SetCursorPos(place.left + x, place.top + y);
        const bool right = type >= 3;
        // The double-click types press twice.
        const int presses = type == 2 || type == 4 ? 2 : 1;
        for (int i = 0; i < presses; ++i) {
            mouse_event(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, static_cast<DWORD>(x),
                        static_cast<DWORD>(y), 0, 0);
            mouse_event(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, static_cast<DWORD>(x), static_cast<DWORD>(y),
                        0, 0);
        }
    }
}

void WkeView::TypeText(const std::string& text, HWND window) {
    if (!window) window = wke_window_;
    // Each byte is one WM_CHAR, so a double-byte GBK character goes as two messages.
    for (unsigned char byte : text) PostMessageA(window, WM_CHAR, byte, 0);
}

// The wide title as raw bytes with its terminator; GetTitle converts it to GBK instead.
Bytes WkeView::GetTitleW() { return WideBytes(EWE(wkeTitleW)(view_)); }
int32_t WkeView::GetWidth() { return EWE(wkeGetWidth)(view_); }
int32_t WkeView::GetHeight() { return EWE(wkeGetHeight)(view_); }
int32_t WkeView::GetContentWidth() { return EWE(wkeGetContentWidth)(view_); }
int32_t WkeView::GetContentHeight() { return EWE(wkeGetContentHeight)(view_); }
bool WkeView::CanGoForward() { return EWE(wkeCanGoForward)(view_); }
bool WkeView::CanGoBack() { return EWE(wkeCanGoBack)(view_); }
bool WkeView::GoBack() { return EWE(wkeGoBack)(view_); }
bool WkeView::GoForward() { return EWE(wkeGoForward)(view_); }

void WkeView::SetUserAgent(const std::string& user_agent) {
    const Bytes text = GbkToUtf16(user_agent);
    EWE(wkeSetUserAgent)(view_, WidePointer(text));
}

std::string WkeView::GetUserAgent() { return Utf16ToGbk(EWE(wkeGetUserAgent)(view_)); }
// The engine's edit commands, by name, each with an empty value.
void WkeView::EditSelectAll() { ExecCommand("SelectAll"); }
void WkeView::EditCopy() { ExecCommand("Copy"); }
void WkeView::EditCut() { ExecCommand("Cut"); }
void WkeView::EditPaste() { ExecCommand("Paste"); }
void WkeView::EditDelete() { ExecCommand("Delete"); }

void WkeView::ExecCommand(const std::string& command, const std::string& value) {
    ExecCommandW(GbkToUtf16(command), GbkToUtf16(value));
}

void WkeView::ExecCommandW(const Bytes& command, const Bytes& value) {
    EWE(wkeExecCommand)(view_, WidePointer(command), WidePointer(value));
}

void WkeView::SetCookieEnabled(bool enabled) { EWE(wkeSetCookieEnabled)(view_, enabled); }
bool WkeView::IsCookieEnabled() { return EWE(wkeIsCookieEnabled)(view_); }
std::string WkeView::GetCookie() { return Utf16ToGbk(EWE(wkeGetCookieW)(view_)); }
Bytes WkeView::GetCookieW() { return WideBytes(EWE(wkeGetCookieW)(view_)); }
void WkeView::SetMediaVolume(float volume) { EWE(wkeSetMediaVolume)(view_, volume); }
float WkeView::GetMediaVolume() { return EWE(wkeGetMediaVolume)(view_); }
void WkeView::SetZoomFactor(float factor) { EWE(wkeSetZoomFactor)(view_, factor); }
float WkeView::GetZoomFactor() { return EWE(wkeGetZoomFactor)(view_); }
wkeJSValue WkeView::RunScript(const std::string& script) { return RunScriptW(GbkToUtf16(script)); }
// The script's result is converted in the view's global state.
bool WkeView::RunScriptBool(const std::string& script) { return EWE(wkeJSToBool)(GlobalExec(), RunScript(script)); }

double WkeView::RunScriptDouble(const std::string& script) {
    return EWE(wkeJSToDouble)(GlobalExec(), RunScript(script));
}

float WkeView::RunScriptFloat(const std::string& script) { return EWE(wkeJSToFloat)(GlobalExec(), RunScript(script)); }
int32_t WkeView::RunScriptInt(const std::string& script) { return EWE(wkeJSToInt)(GlobalExec(), RunScript(script)); }
std::string WkeView::RunScriptText(const std::string& script) { return ScriptValueText(RunScript(script)); }
wkeJSValue WkeView::RunScriptW(const Bytes& script) { return EWE(wkeRunJSW)(view_, WidePointer(script)); }
wkeJSState WkeView::GlobalExec() { return EWE(wkeGlobalExec)(view_); }

Bytes WkeView::Snapshot() {
    if (!view_) return {};
    // Hides the scrollbars so that they are not in the picture.
    RunScript("document.body.style.overflow='hidden'");
    const int content_width = EWE(wkeGetContentWidth)(view_), content_height = EWE(wkeGetContentHeight)(view_);
    const int width = EWE(wkeGetWidth)(view_), height = EWE(wkeGetHeight)(view_);
    // The view is resized to the whole content so that one paint covers the page; it is restored
    // below.
    EWE(wkeResize)(view_, content_width, content_height);
    // 4 bytes per pixel: 800x600 gives 1,920,000 bytes. A zero or negative size gives no pixels,
    // and only the BMP head is returned.
    const size_t pixel_bytes = content_width > 0 && content_height > 0
                                   ? static_cast<size_t>(content_width) * static_cast<size_t>(content_height) * 4
                                   : 0;
    Bytes pixels(pixel_bytes);
    if (pixel_bytes) EWE(wkePaint)(view_, pixels.data(), 0);
    Bytes file = BmpFile(content_width, content_height, pixels);
    // Size and overflow are restored in the reverse order of their change.
    EWE(wkeResize)(view_, width, height);
    RunScript("document.body.style.overflow='visible'");
    return file;
}

void WkeView::SetUserPwdForUrlW(const Bytes& url, const std::string& user, const std::string& password) {
    // Only the URL is converted; user and password go to the engine as 8-bit texts.
    EWE(wkeSetUserPwdForUrl)(view_, WidePointer(url), user.c_str(), password.c_str());
}

void WkeView::SetUserPwdForUrl(const std::string& url, const std::string& user, const std::string& password) {
    SetUserPwdForUrlW(GbkToUtf16(url), user, password);
}

void WkeView::OnTitleChanged(wkeTitleChangedCallback routine) { EWE(wkeOnTitleChanged)(view_, routine); }
void WkeView::OnUrlChanged(wkeURLChangedCallback routine) { EWE(wkeOnURLChanged)(view_, routine); }
void WkeView::OnAlertBox(wkeAlertBoxCallback routine) { EWE(wkeOnAlertBox)(view_, routine); }
void WkeView::OnConfirmBox(wkeConfirmBoxCallback routine) { EWE(wkeOnConfirmBox)(view_, routine); }

void WkeView::OnPromptBox(PromptHandler routine) {
    // The handler is stored before the entry point is registered, so the first callback finds it.
    prompt_handler_ = routine;
    EWE(wkeOnPromptBox)(view_, entry_points_->prompt_box);
}

void WkeView::OnConsoleMessage(ConsoleHandler routine) {
    console_handler_ = routine;
    EWE(wkeOnConsoleMessage)(view_, entry_points_->console_message);
}

void WkeView::OnNavigation(wkeNavigationCallback routine) { EWE(wkeOnNavigation)(view_, routine); }
void WkeView::OnDownloadFile(wkeDownloadFileCallback routine) { EWE(wkeOnDownloadFile)(view_, routine); }

void WkeView::OnDocumentReady(ReadyHandler routine) {
    ready_handler_ = routine;
    EWE(wkeOnDocumentReady)(view_, entry_points_->document_ready);
}

void WkeView::OnLoadingFinish(wkeLoadingFinishCallback routine) { EWE(wkeOnLoadingFinish)(view_, routine); }
void WkeView::OnJsCall(wkeJsCallCallback routine) { EWE(wkeOnJsCall)(view_, routine); }
void WkeView::SetMessageFilter(wkeWindowMessageFilterCallback routine) { EWE(wkeWindowMessageFilter)(view_, routine); }
void WkeView::OnResponseHttp401(wkeHttp401Callback routine) { EWE(wkeOnResponseHttp401)(view_, routine); }

bool WKE_CALL WkeView::PromptBoxEntry(wkeWebView view, wkeString message, wkeString default_value, wkeString result) {
    auto* self = static_cast<WkeView*>(EWE(wkeGetUserData)(view));
    // With no object or handler, false tells the engine that no answer was given.
    if (!self || !self->prompt_handler_) return false;
    const std::optional<std::string> text = self->prompt_handler_(view, message, default_value);
    if (!text) return false;
    const Bytes converted = GbkToUtf16(*text);
    // A failed conversion gives empty bytes; WidePointer then passes an empty text and the return
    // is false.
    EWE(wkeSetWTFString)(result, WidePointer(converted));
    // More than the terminator alone: at least one character.
    return converted.size() > 2;
}

void WKE_CALL WkeView::ConsoleMessageEntry(wkeWebView view, const wkeConsoleMessageRecord* message) {
    auto* self = static_cast<WkeView*>(EWE(wkeGetUserData)(view));
    if (!self || !self->console_handler_ || !message) return;
    // The record is copied before the handler runs. Its message and url pointers are passed on as
    // integer values.
    const wkeConsoleMessageRecord copy = *message;
    self->console_handler_(view, copy.source, copy.level, reinterpret_cast<uintptr_t>(copy.message),
                           reinterpret_cast<uintptr_t>(copy.url), copy.line, copy.column);
}

void WKE_CALL WkeView::DocumentReadyEntry(wkeWebView view, const wkeDocumentReadyRecord* ready) {
    auto* self = static_cast<WkeView*>(EWE(wkeGetUserData)(view));
    if (!self || !self->ready_handler_ || !ready) return;
    const wkeDocumentReadyRecord copy = *ready;
    self->ready_handler_(view, reinterpret_cast<uintptr_t>(copy.url), copy.frame, copy.load_number);
}

int WKE_CALL WkeView::LayeredPaintEntry(wkeWebView view, HDC, int, int, const RECT* area) {
    auto* self = static_cast<WkeView*>(EWE(wkeGetUserData)(view));
    // Paints from the engine's view DC rather than the HDC argument, and returns 1 even when
    // nothing was painted.
    if (self) PaintLayeredWindow(self->host_window_, area, EWE(wkeGetViewDC)(view));
    return 1;
}

// Forward to the bound engine functions, converting texts where needed.
wkeJSValue WkeJsParam(wkeJSState state, int position) { return EWE(wkeJSParam)(state, position); }
wkeJSValue WkeJsUndefined(wkeJSState state) { return EWE(wkeJSUndefined)(state); }
std::string WkeJsToText(wkeJSState state, wkeJSValue value) { return Utf16ToGbk(EWE(wkeJSToString)(state, value)); }
wkeJSValue WkeJsFunction(wkeJSState state, wkeNativeFunctionEntry* entry) { return EWE(wkeJSFunction)(state, entry); }
void WkeJsSetGlobal(wkeJSState state, const Bytes& name, wkeJSValue value) {
    // name must end in a zero unit, or WidePointer passes an empty name.
    EWE(wkeJSSetGlobal)(state, WidePointer(name), value);
}
