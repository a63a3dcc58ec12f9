// The program's class over the browser view of ewe.dll. Each ewe.dll function is bound by
// name at its first call; texts cross as UTF-16 (GbkToUtf16) and come back as GBK
// (Utf16ToGbk). Used from the UI thread only, which is where ewe.dll raises the entries.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bytes.h"
#include "wke.h"

// Handles, states, user data and routines are pointer-sized at both widths; script values
// are 64 bits.
static_assert(sizeof(wkeWebView) == sizeof(void*) && sizeof(wkeJSState) == sizeof(void*));
static_assert(sizeof(wkeJSValue) == 8 && sizeof(uintptr_t) == sizeof(void*));

class WkeView {
public:
    // The program's routines that the class's own entries call.
    using PromptHandler = std::optional<std::string> (*)(wkeWebView view, wkeString message, wkeString default_value);
    using ConsoleHandler = void (*)(wkeWebView view, uintptr_t source, uintptr_t level, uintptr_t message,
                                    uintptr_t url, uintptr_t line, uintptr_t column);
    using ReadyHandler = void (*)(wkeWebView view, uintptr_t url, uintptr_t frame, uintptr_t load_number);

    // The class's own callback entries, in this order.
    struct EntryPoints {
        wkePromptBoxCallback prompt_box = nullptr;
        wkeConsoleMessageCallback console_message = nullptr;
        wkeDocumentReadyCallback document_ready = nullptr;
    };

    WkeView();
    WkeView(const WkeView& other);
    WkeView& operator=(const WkeView& other);
    ~WkeView() = default;

    void SetCallbacks();
    bool CreateInWindow(HWND host_window, bool transparent = false);
    void Close();
    HWND GetHostWindow();
    HWND GetWindowHandle() const { return wke_window_; }
    wkeWebView GetViewHandle() const { return view_; }
    void MoveTo(int x, int y, int width, int height);
    void LoadUrl(const std::string& url);
    void LoadUrlW(const Bytes& url);
    void LoadHtml(const std::string& html);
    void LoadHtmlW(const Bytes& html);
    void LoadFile(const std::string& path);
    void LoadFileW(const Bytes& path);
    void PostUrl(const std::string& url, const Bytes& body);
    void PostUrlW(const Bytes& url, const Bytes& body);
    void LimitPlugins(bool limit);
    int32_t GetLoadingStatus();
    void StopLoading();
    void Reload();
    void SetFocus();
    void KillFocus();
    std::string GetTitle();
    void CallElementMethod(const std::string& selector, const std::string& method);
    std::string GetElementHtml(const std::string& selector);
    std::string GetElementAtPoint(int x, int y, const std::string& property);
    void SetElementProperty(const std::string& selector, const std::string& property, const std::string& value);
    std::string GetElementProperty(const std::string& selector, const std::string& property);
    std::string GetElementValue(const std::string& selector);
    void SetElementValue(const std::string& selector, const std::string& value);
    bool EnsureJQuery();
    void PressKey(int key_code, int mode = 0, HWND window = nullptr);
    void ClickMouse(int type, int x, int y, int mode = 0, HWND window = nullptr);
    void TypeText(const std::string& text, HWND window = nullptr);
    Bytes GetTitleW();
    int32_t GetWidth();
    int32_t GetHeight();
    int32_t GetContentWidth();
    int32_t GetContentHeight();
    bool CanGoForward();
    bool CanGoBack();
    bool GoBack();
    bool GoForward();
    void SetUserAgent(const std::string& user_agent);
    std::string GetUserAgent();
    void EditSelectAll();
    void EditCopy();
    void EditCut();
    void EditPaste();
    void EditDelete();
    void ExecCommand(const std::string& command, const std::string& value = "");
    void ExecCommandW(const Bytes& command, const Bytes& value);
    void SetCookieEnabled(bool enabled);
    bool IsCookieEnabled();
    std::string GetCookie();
    Bytes GetCookieW();
    void SetMediaVolume(float volume);
    float GetMediaVolume();
    void SetZoomFactor(float factor);
    float GetZoomFactor();
    wkeJSValue RunScript(const std::string& script);
    bool RunScriptBool(const std::string& script);
    double RunScriptDouble(const std::string& script);
    float RunScriptFloat(const std::string& script);
    int32_t RunScriptInt(const std::string& script);
    std::string RunScriptText(const std::string& script);
    wkeJSValue RunScriptW(const Bytes& script);
    wkeJSState GlobalExec();
    Bytes Snapshot();
    void SetUserPwdForUrlW(const Bytes& url, const std::string& user, const std::string& password);
    void SetUserPwdForUrl(const std::string& url, const std::string& user, const std::string& password);
    void OnTitleChanged(wkeTitleChangedCallback routine);
    void OnUrlChanged(wkeURLChangedCallback routine);
    void OnAlertBox(wkeAlertBoxCallback routine);
    void OnConfirmBox(wkeConfirmBoxCallback routine);
    void OnPromptBox(PromptHandler routine);
    void OnConsoleMessage(ConsoleHandler routine);
    void OnNavigation(wkeNavigationCallback routine);
    void OnDownloadFile(wkeDownloadFileCallback routine);
    void OnDocumentReady(ReadyHandler routine);
    void OnLoadingFinish(wkeLoadingFinishCallback routine);
    void OnJsCall(wkeJsCallCallback routine);
    void SetMessageFilter(wkeWindowMessageFilterCallback routine);
    void OnResponseHttp401(wkeHttp401Callback routine);

    const EntryPoints& entry_points() const { return *entry_points_; }

    // The entries ewe.dll calls; each finds its object through the view's user data.
    static bool WKE_CALL PromptBoxEntry(wkeWebView view, wkeString message, wkeString default_value, wkeString result);
    static void WKE_CALL ConsoleMessageEntry(wkeWebView view, const wkeConsoleMessageRecord* message);
    static void WKE_CALL DocumentReadyEntry(wkeWebView view, const wkeDocumentReadyRecord* ready);
    static int WKE_CALL LayeredPaintEntry(wkeWebView view, HDC dc, int width, int height, const RECT* area);

private:
    std::string ScriptValueText(wkeJSValue value);
    // The page's element that the selector names, as a script expression; none for a
    // selector that does not begin with "#", "." or "@".
    static std::optional<std::string> ElementLookup(const std::string& selector);

    HWND host_window_ = nullptr;
    wkeWebView view_ = nullptr;
    std::unique_ptr<EntryPoints> entry_points_;
    PromptHandler prompt_handler_ = nullptr;
    ConsoleHandler console_handler_ = nullptr;
    ReadyHandler ready_handler_ = nullptr;
    HWND wke_window_ = nullptr;
};

// The download page's view (empty until the download window creates it).
extern WkeView download_view;

// The published jQuery 3.2.1 minified script.
const std::string& JQueryScript();

// The page's side of a native function call, over ewe.dll's functions of the same names.
wkeJSValue WkeJsParam(wkeJSState state, int position);
wkeJSValue WkeJsUndefined(wkeJSState state);
std::string WkeJsToText(wkeJSState state, wkeJSValue value);
wkeJSValue WkeJsFunction(wkeJSState state, wkeNativeFunctionEntry* entry);
void WkeJsSetGlobal(wkeJSState state, const Bytes& name, wkeJSValue value);
