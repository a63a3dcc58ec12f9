// One view of ewe.dll: its documents, loads, settings, event routines, the page's globals
// and native functions, the download rows its scripts describe, and the tests' injections.
// Every operation runs on the thread that made the view (the program's UI thread); loads
// run on threads of their own and hand their results back through the view's window.
#pragma once
#include <windows.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "download_script.h"
#include "page_load.h"
#include "view_window.h"
#include "wke.h"

namespace wke {

enum class LoadKind { kUrl, kPost, kHtml, kFile };

struct Document {
    LoadKind kind = LoadKind::kUrl;
    std::wstring address;  // as the program gave it (a URL, a file path; empty for HTML)
    std::string body;      // the POST body, or the HTML text
    std::wstring url;      // where the document came from, after redirects
    int status = 0;
    std::wstring title;
};

struct Hooks {
    wkeTitleChangedCallback title_changed = nullptr;
    wkeURLChangedCallback url_changed = nullptr;
    wkeAlertBoxCallback alert_box = nullptr;
    wkeConfirmBoxCallback confirm_box = nullptr;
    wkePromptBoxCallback prompt_box = nullptr;
    wkeConsoleMessageCallback console_message = nullptr;
    wkeNavigationCallback navigation = nullptr;
    wkeDownloadFileCallback download_file = nullptr;
    wkeDocumentReadyCallback document_ready = nullptr;
    wkeLoadingFinishCallback loading_finish = nullptr;
    wkeJsCallCallback js_call = nullptr;
    wkeWindowMessageFilterCallback message_filter = nullptr;
    wkeHttp401Callback http_401 = nullptr;
    wkeWindowPaintCallback paint = nullptr;
};

class WebView;

// The page's execution state: the arguments of the native calls under way.
struct ExecState {
    WebView* view = nullptr;
    std::vector<std::vector<wkeJSValue>> calls;
};

class WebView final : public ViewWindowEvents {
public:
    // A new view with its child window in `parent` (null when the window cannot be made).
    static WebView* Create(HWND parent);
    // The view behind a handle the program passes; null for anything else.
    static WebView* FromHandle(const void* handle);
    static WebView* FromState(wkeJSState state);
    static WebView* FromWindow(HWND window);
    static WebView* ById(int id);

    wkeWebView handle() { return reinterpret_cast<wkeWebView>(this); }
    wkeWindow window_handle() { return reinterpret_cast<wkeWindow>(this); }
    wkeJSState state() { return reinterpret_cast<wkeJSState>(&state_); }
    int id() const { return id_; }
    HWND window() const { return window_; }

    void* user_data = nullptr;
    std::wstring user_agent;
    bool transparent = false;
    bool limit_plugins = false;
    bool cookie_enabled = true;
    float media_volume = 1.0f;
    float zoom_factor = 1.0f;
    std::map<std::wstring, std::pair<std::string, bool>> credentials;  // URL: user, password set
    Hooks hooks;

    // Documents and history.
    void Load(Document request);
    void Reload();
    void StopLoading();
    bool GoBack();
    bool GoForward();
    bool CanGoBack() const { return current_ > 0; }
    bool CanGoForward() const { return current_ >= 0 && current_ + 1 < static_cast<int>(history_.size()); }
    int loading_status() const { return loading_status_; }
    const wchar_t* title() const;
    const std::wstring& cookie() const { return cookie_; }

    // Sizes and pictures.
    int width() const;
    int height() const;
    int content_width() const;
    int content_height() const;
    void Resize(int width, int height);
    void Paint(void* bits, int pitch);
    HDC ViewDC();

    // Scripts and the page's globals.
    wkeJSValue RunScript(const std::wstring& script);
    void SetGlobal(const std::wstring& name, wkeJSValue value);
    wkeJSValue Param(int position) const;

    // ViewWindowEvents
    void OnStripPressed() override;
    void OnWindowDo(const std::string& action) override;
    void OnFileMenu(const std::string& command, const std::string& id) override;
    bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

private:
    WebView(int id) : id_(id) { state_.view = this; }

    void StartLoad(const Document& request, bool replace);
    void FinishLoad(WPARAM generation, LPARAM result);
    void ShowCurrent();
    void RaiseDocumentEvents();
    void RaiseReady();
    void RowsChanged();
    // Calls the page's global function `name` with text arguments; 0 when there is none.
    wkeJSValue CallNative(const std::string& name, const std::vector<std::string>& args, nlohmann::json* report);
    void HandleInjection(const nlohmann::json& message);
    nlohmann::json InjectPrompt(const nlohmann::json& message);
    void InjectConsole(const nlohmann::json& message);
    void InjectScriptResult(const nlohmann::json& message);
    void ReportRows() const;

    const int id_;
    HWND window_ = nullptr;
    ExecState state_;
    std::vector<Document> history_;
    int current_ = -1;
    Document pending_;
    bool pending_replace_ = false;
    unsigned generation_ = 0;
    int loading_status_ = WKE_LOADING_SUCCEEDED;
    uintptr_t ready_count_ = 0;
    std::wstring cookie_;
    std::optional<std::pair<int, int>> content_size_;
    std::map<std::wstring, wkeJSValue> globals_;
    std::map<std::wstring, wkeJSValue> script_results_;
    std::optional<wkeJSValue> default_script_result_;
    DownloadRows rows_;
    bool rows_posted_ = false;
    HDC view_dc_ = nullptr;
    HBITMAP view_bitmap_ = nullptr;
};

// UTF-16 texts as the reports carry them.
std::string Utf8(const wchar_t* text);
std::string Utf8(const std::wstring& text);

}  // namespace wke

namespace wke {

// Strings lent to a callback: the record lives until `Return` and can be set meanwhile.
class LentString {
public:
    explicit LentString(const std::wstring& text);
    LentString();  // null text
    ~LentString();
    LentString(const LentString&) = delete;
    LentString& operator=(const LentString&) = delete;
    wkeString get() { return &record_; }
    const wchar_t* text() const { return record_.text; }
    // wkeSetWTFString: false when the string is not lent (any more).
    static bool Set(wkeString string, const wchar_t* text);

private:
    wkeStringRecord record_ = {nullptr};
    std::wstring storage_;
};

}  // namespace wke
