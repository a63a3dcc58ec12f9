/*
 * WebView keeps a history of Documents. Each load runs on a detached thread that posts its result
 * back to the view's window, tagged with a generation number so stale results are dropped. Views
 * sit in a process-wide list and their id is their position plus one. Events go out in two ways:
 * as reports on the automation channel and as calls to the program's hooks. Channel messages are
 * posted to the view's window, so they run on that window's thread. RunScript does not evaluate
 * script text; it applies the download calls it finds to the rows and returns results fed in by
 * injections.
 */
#include "view.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "automation.h"
#include "automation_channel.h"
#include "hex_text.h"
#include "js_values.h"
#include "wide_text.h"

namespace wke {

namespace {

// The rows shown as controls; a longer list is still kept and reported whole.
constexpr size_t kMaxShownRows = 1000;

// Guards the view list. Nothing in this file removes a view, so ById's position lookup stays
// stable.
std::mutex registry_mutex;
std::vector<WebView*>& Views() {
    static auto* views = new std::vector<WebView*>;  // views live as long as the library
    return *views;
}

// Every live LentString registers here so Set can find it by its handle.
std::mutex lent_mutex;
std::vector<LentString*>& Lent() {
    static auto* lent = new std::vector<LentString*>;
    return *lent;
}

std::wstring Wide(const std::string& text) { return pageload::WideFromPageText(text); }

struct Loaded {
    pageload::PageResponse response;
};

pageload::PageResponse ReadFileDocument(const std::wstring& path) {
    pageload::PageResponse response;
    std::wstring url = L"file:///" + path;
    std::replace(url.begin(), url.end(), L'\\', L'/');
    response.url = Utf8(url);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return response;
    char chunk[64 * 1024];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0 &&
           response.body.size() < pageload::kMaxPageBytes) {
        response.body.append(chunk, read);
    }
    CloseHandle(file);
    response.status = 200;
    return response;
}

// Runs on the loader thread. HTML is served from memory as about:blank, files are read from disk,
// and URL and POST loads go through LoadPage.
pageload::PageResponse Fetch(const Document& request, const std::wstring& user_agent) {
    switch (request.kind) {
    case LoadKind::kHtml: return {200, "about:blank", request.body};
    case LoadKind::kFile: return ReadFileDocument(request.address);
    case LoadKind::kUrl:
    case LoadKind::kPost: break;
    }
    pageload::PageRequest page;
    page.url = Utf8(request.address);
    page.user_agent = Utf8(user_agent);
    page.post = request.kind == LoadKind::kPost;
    page.body = request.body;
    return pageload::LoadPage(page);
}

const char* KindText(LoadKind kind) {
    switch (kind) {
    case LoadKind::kUrl: return "url";
    case LoadKind::kPost: return "post";
    case LoadKind::kHtml: return "html";
    case LoadKind::kFile: return "file";
    }
    return "url";
}

// The text of the document's first title element.
std::wstring TitleOf(const std::string& body) {
    // Searches an ASCII-lowercased copy of the first 64 KiB. Lowercasing keeps offsets unchanged,
    // so the slice taken from the original body keeps its case: "<TITLE>Home</TITLE>" gives
    // "Home".
    std::string lower = body.substr(0, std::min<size_t>(body.size(), 64 * 1024));
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const size_t open = lower.find("<title");
    if (open == std::string::npos) return L"";
    const size_t start = lower.find('>', open);
    if (start == std::string::npos) return L"";
    const size_t end = lower.find("</title", start);
    if (end == std::string::npos) return L"";
    return Wide(body.substr(start + 1, end - start - 1));
}

nlohmann::json ValueReport(wkeJSValue value) {
    return {{"value", Utf8(ValueToText(value))}, {"kind", KindName(ReadValue(value).kind)}};
}

// The message goes to view 1 when it names none. The heap copy passes to OnWindowMessage only if
// the post succeeds; otherwise the unique_ptr frees it and an error is reported.
void HandleChannelMessage(const nlohmann::json& message) {
    WebView* view = WebView::ById(message.value("view", 1));
    auto owned = std::make_unique<nlohmann::json>(message);
    if (!view || !view->window()) {
        ReportDone(message, {{"error", "no such view"}});
    } else if (PostMessageW(view->window(), kInjectionMessage, 0, reinterpret_cast<LPARAM>(owned.get()))) {
        owned.release();
    } else {
        ReportDone(message, {{"error", "the view's window is gone"}});
    }
}

}  // namespace

std::string Utf8(const wchar_t* text) { return text ? pageload::Utf8FromWide(text) : std::string(); }
std::string Utf8(const std::wstring& text) { return pageload::Utf8FromWide(text); }

LentString::LentString(const std::wstring& text) : storage_(text) {
    // The record points into storage_, so the record shows whatever text storage_ holds.
    record_.text = storage_.c_str();
    std::lock_guard<std::mutex> lock(lent_mutex);
    Lent().push_back(this);
}

LentString::LentString() {
    std::lock_guard<std::mutex> lock(lent_mutex);
    Lent().push_back(this);
}

LentString::~LentString() {
    std::lock_guard<std::mutex> lock(lent_mutex);
    Lent().erase(std::remove(Lent().begin(), Lent().end(), this), Lent().end());
}

// Finds the lent string by its handle and replaces its text; a null text becomes empty.
// record_.text is repointed because the assignment may move the buffer. Returns false when no live
// LentString owns the handle.
bool LentString::Set(wkeString string, const wchar_t* text) {
    std::lock_guard<std::mutex> lock(lent_mutex);
    for (LentString* lent : Lent()) {
        if (lent->get() != string) continue;
        lent->storage_ = text ? text : L"";
        lent->record_.text = lent->storage_.c_str();
        return true;
    }
    return false;
}

WebView* WebView::Create(HWND parent) {
    WebView* view = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        // The id is the list size plus one, taken before the window exists; a view whose window
        // fails is deleted and never registered.
        view = new WebView(static_cast<int>(Views().size()) + 1);
    }
    view->window_ = CreateViewWindow(parent, view);
    if (!view->window_) {
        delete view;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        Views().push_back(view);
    }
    OpenAutomation(HandleChannelMessage);
    return view;
}

WebView* WebView::FromHandle(const void* handle) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (WebView* view : Views()) {
        // Matches by pointer identity only.
        if (view == handle) return view;
    }
    return nullptr;
}

WebView* WebView::FromState(wkeJSState state) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (WebView* view : Views()) {
        if (view->state() == state) return view;
    }
    return nullptr;
}

WebView* WebView::FromWindow(HWND window) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (WebView* view : Views()) {
        // A null window matches no view.
        if (window && view->window_ == window) return view;
    }
    return nullptr;
}

WebView* WebView::ById(int id) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    // Ids are 1-based; 0, negative and past-the-end ids give null.
    return id >= 1 && id <= static_cast<int>(Views().size()) ? Views()[static_cast<size_t>(id - 1)] : nullptr;
}

void WebView::Load(Document request) {
    // Only URL and POST loads are offered to the navigation hook, which can cancel them; HTML,
    // file, reload and history moves bypass it.
    if ((request.kind == LoadKind::kUrl || request.kind == LoadKind::kPost) && hooks.navigation &&
        !hooks.navigation(handle(), 0, request.address.c_str())) {
        return;
    }
    StartLoad(request, false);
}

void WebView::StartLoad(const Document& request, bool replace) {
    if (!window_) return;
    // The new generation makes the result of any earlier load still in flight stale. The thread
    // captures copies only, so it never touches the view; if its post fails, the unique_ptr frees
    // the result.
    ++generation_;
    loading_status_ = WKE_LOADING;
    pending_ = request;
    pending_replace_ = replace;
    const HWND window = window_;
    const unsigned generation = generation_;
    const std::wstring agent = user_agent;
    try {
        std::thread([window, generation, request, agent] {
            auto loaded = std::make_unique<Loaded>(Loaded{Fetch(request, agent)});
            if (PostMessageW(window, kLoadedMessage, generation, reinterpret_cast<LPARAM>(loaded.get()))) {
                loaded.release();
            }
        }).detach();
    } catch (const std::system_error&) {
        // Reached when no thread could be started; no hook is called.
        loading_status_ = WKE_LOADING_FAILED;
    }
}

void WebView::FinishLoad(WPARAM generation, LPARAM result) {
    // Ownership is taken first so that even a stale result is freed.
    const std::unique_ptr<Loaded> loaded(reinterpret_cast<Loaded*>(result));
    if (generation != generation_ || loading_status_ != WKE_LOADING) return;  // stopped, or overtaken
    Document document = pending_;
    document.url = Wide(loaded->response.url);
    document.status = loaded->response.status;
    Report({{"type", "load"},
            {"view", id_},
            {"url", loaded->response.url},
            {"status", document.status},
            {"kind", KindText(document.kind)}});
    // Status 0 means nothing came back: the load fails and the hook gets code 1.
    if (document.status == 0) {
        loading_status_ = WKE_LOADING_FAILED;
        if (hooks.loading_finish) hooks.loading_finish(handle(), document.url.c_str(), 1, L"no response");
        return;
    }
    document.title = TitleOf(loaded->response.body);
    // A reload overwrites the current entry. Otherwise forward history is dropped: with 3 entries
    // and current 0, history shrinks to 1, the new document is pushed, and current becomes 1.
    if (pending_replace_ && current_ >= 0) {
        history_[static_cast<size_t>(current_)] = std::move(document);
    } else {
        history_.resize(static_cast<size_t>(current_ + 1));
        history_.push_back(std::move(document));
        current_ = static_cast<int>(history_.size()) - 1;
    }
    loading_status_ = WKE_LOADING_SUCCEEDED;
    const Document& shown = history_[static_cast<size_t>(current_)];
    if (shown.status == 401 && hooks.http_401) hooks.http_401(handle(), shown.url.c_str());
    ShowCurrent();
    RaiseDocumentEvents();
}

// Clears the rows and schedules their redisplay, which every shown document starts from.
void WebView::ShowCurrent() {
    if (current_ < 0) return;
    rows_.Clear();
    RowsChanged();
}

void WebView::RaiseDocumentEvents() {
    if (current_ < 0) return;
    // Copies: a routine may load another document.
    const std::wstring url = history_[static_cast<size_t>(current_)].url;
    const std::wstring title = history_[static_cast<size_t>(current_)].title;
    if (hooks.url_changed) hooks.url_changed(handle(), url.c_str());
    if (hooks.title_changed) hooks.title_changed(handle(), title.c_str());
    RaiseReady();
    if (hooks.loading_finish) hooks.loading_finish(handle(), url.c_str(), 0, L"");
}

void WebView::RaiseReady() {
    // ready_count_ numbers each ready event. The record's url pointer is valid only during the
    // hook call.
    const std::wstring url = current_ >= 0 ? history_[static_cast<size_t>(current_)].url : L"";
    ++ready_count_;
    Report({{"type", "ready"}, {"view", id_}, {"url", Utf8(url)}, {"load_number", ready_count_}});
    if (!hooks.document_ready) return;
    const wkeDocumentReadyRecord record = {url.c_str(), 1, ready_count_};
    hooks.document_ready(handle(), &record);
}

void WebView::Reload() {
    // Replaces the current entry instead of adding one.
    if (current_ >= 0) StartLoad(history_[static_cast<size_t>(current_)], true);
}

void WebView::StopLoading() {
    if (loading_status_ != WKE_LOADING) return;
    // The new generation makes the running load's result be dropped when it arrives; the hook gets
    // code 2.
    ++generation_;
    loading_status_ = WKE_LOADING_FAILED;
    if (hooks.loading_finish) hooks.loading_finish(handle(), pending_.address.c_str(), 2, L"stopped");
}

bool WebView::GoBack() {
    if (!CanGoBack() || !window_) return false;
    --current_;
    // Only current_ moves now. Display and events follow from the message loop through
    // kShowMessage, not inside the caller.
    PostMessageW(window_, kShowMessage, 0, 0);
    return true;
}

bool WebView::GoForward() {
    if (!CanGoForward() || !window_) return false;
    ++current_;
    PostMessageW(window_, kShowMessage, 0, 0);
    return true;
}

const wchar_t* WebView::title() const {
    // Null before the first document is shown.
    return current_ >= 0 ? history_[static_cast<size_t>(current_)].title.c_str() : nullptr;
}

int WebView::width() const {
    RECT client = {0, 0, 0, 0};
    if (window_) GetClientRect(window_, &client);
    return client.right;
}

int WebView::height() const {
    RECT client = {0, 0, 0, 0};
    if (window_) GetClientRect(window_, &client);
    return client.bottom;
}

// The size reported by a content_size injection, else the client size.
int WebView::content_width() const { return content_size_ ? content_size_->first : width(); }
int WebView::content_height() const { return content_size_ ? content_size_->second : height(); }

void WebView::Resize(int width, int height) {
    if (window_ && width >= 0 && height >= 0) {
        SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void WebView::Paint(void* bits, int pitch) {
    if (!window_ || !bits) return;
    int w = 0, h = 0;
    const std::vector<unsigned char> pixels = CaptureWindow(window_, &w, &h);
    if (pixels.empty()) return;
    const size_t row = static_cast<size_t>(w) * 4;
    // A pitch of 0 or less means rows are tightly packed. Each row copies min(row, stride) bytes,
    // and the caller's buffer must hold h rows of stride bytes.
    const size_t stride = pitch > 0 ? static_cast<size_t>(pitch) : row;
    for (int y = 0; y < h; ++y) {
        std::memcpy(static_cast<unsigned char*>(bits) + static_cast<size_t>(y) * stride,
                    pixels.data() + static_cast<size_t>(y) * row, std::min(row, stride));
    }
}

HDC WebView::ViewDC() {
    if (!window_) return nullptr;
    int w = 0, h = 0;
    const std::vector<unsigned char> pixels = CaptureWindow(window_, &w, &h);
    // One memory DC is reused, and a new top-down 32-bit DIB of at least 1x1 pixels is made on
    // each call. The old bitmap is deleted only after the new one is selected.
    if (!view_dc_) view_dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = std::max(w, 1);
    info.bmiHeader.biHeight = -std::max(h, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return view_dc_;
    if (bits && !pixels.empty()) std::memcpy(bits, pixels.data(), pixels.size());
    SelectObject(view_dc_, bitmap);
    if (view_bitmap_) DeleteObject(view_bitmap_);
    view_bitmap_ = bitmap;
    return view_dc_;
}

wkeJSValue WebView::RunScript(const std::wstring& script) {
    const std::string code = Utf8(script);
    std::vector<DownloadCall> calls;
    const bool download_calls = ParseDownloadCalls(code, &calls);
    bool changed = false;
    // Apply is evaluated first, so the || never skips a call once a row has changed.
    for (const DownloadCall& call : calls) changed = rows_.Apply(call) || changed;
    const std::wstring url = current_ >= 0 ? history_[static_cast<size_t>(current_)].url : L"";
    Report({{"type", "script"},
            {"view", id_},
            {"url", Utf8(url)},
            {"code", code},
            {"code_hex", BytesToHexText(BytesOf(code))},
            {"download_calls", download_calls}});
    if (changed) RowsChanged();
    const auto found = script_results_.find(script);
    // An exact-script result wins, then the default, then undefined.
    if (found != script_results_.end()) return found->second;
    return default_script_result_.value_or(UndefinedValue());
}

void WebView::SetGlobal(const std::wstring& name, wkeJSValue value) { globals_[name] = value; }

wkeJSValue WebView::Param(int position) const {
    // Reads the arguments of the innermost native call; positions out of range give undefined.
    if (state_.calls.empty() || position < 0) return UndefinedValue();
    const std::vector<wkeJSValue>& args = state_.calls.back();
    return static_cast<size_t>(position) < args.size() ? args[static_cast<size_t>(position)] : UndefinedValue();
}

void WebView::RowsChanged() {
    ReportRows();
    // At most one kRowsMessage is pending; many changes before it is handled produce one
    // redisplay.
    if (!rows_posted_ && window_ && PostMessageW(window_, kRowsMessage, 0, 0)) rows_posted_ = true;
}

void WebView::ReportRows() const {
    nlohmann::json rows = nlohmann::json::array();
    for (const DownloadRow& row : rows_.rows()) {
        rows.push_back({{"id", row.id},
                        {"name", row.name},
                        {"size", row.size},
                        {"status", row.status},
                        {"status_text", row.status_text},
                        {"percent", row.percent},
                        {"speed", row.speed}});
    }
    Report({{"type", "rows"}, {"view", id_}, {"rows", rows}});
}

wkeJSValue WebView::CallNative(const std::string& name, const std::vector<std::string>& args, nlohmann::json* report) {
    const auto global = globals_.find(Wide(name));
    const ValueData function = global == globals_.end() ? ValueData{} : ReadValue(global->second);
    // The global must be a function value with an entry and a routine; otherwise an error is
    // reported and 0 is returned.
    if (function.kind != ValueKind::kFunction || !function.entry || !function.entry->routine) {
        *report = {{"error", "no native function " + name}};
        return 0;
    }
    std::vector<wkeJSValue> values;
    // Every argument reaches the routine as a text value.
    for (const std::string& arg : args) values.push_back(TextValue(Wide(arg)));
    // Copied first: the routine may run scripts that bind other globals.
    const wkeJSNativeFunction routine = function.entry->routine;
    const uintptr_t entry_value = function.entry->value;
    // Arguments are pushed as a stack so a nested native call sees its own arguments through
    // Param.
    state_.calls.push_back(std::move(values));
    const wkeJSValue value = routine(state());
    state_.calls.pop_back();
    *report = ValueReport(value);
    nlohmann::json native = *report;
    native["type"] = "native";
    native["view"] = id_;
    native["name"] = name;
    native["args"] = args;
    native["entry_value"] = entry_value;
    Report(native);
    return value;
}

void WebView::OnStripPressed() {
    nlohmann::json report;
    CallNative("eMoveMsg", {}, &report);
}

void WebView::OnWindowDo(const std::string& action) {
    nlohmann::json report;
    CallNative("window_do", {action}, &report);
}

void WebView::OnFileMenu(const std::string& command, const std::string& id) {
    nlohmann::json report;
    // The third argument is always empty.
    CallNative("file_menu", {command, id, ""}, &report);
}

bool WebView::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    // The view's own messages are handled before, and never shown to, the program's message
    // filter.
    switch (message) {
    case kLoadedMessage:
        FinishLoad(wparam, lparam);
        return true;
    case kInjectionMessage: {
        const std::unique_ptr<nlohmann::json> injection(reinterpret_cast<nlohmann::json*>(lparam));
        HandleInjection(*injection);
        return true;
    }
    case kShowMessage:
        ShowCurrent();
        RaiseDocumentEvents();
        return true;
    case kRowsMessage: {
        rows_posted_ = false;
        const std::vector<DownloadRow>& rows = rows_.rows();
        // Lists longer than kMaxShownRows show their first 1000 rows; reports still carry every
        // row.
        ShowRows(window_, rows.size() > kMaxShownRows ? std::vector<DownloadRow>(rows.begin(), rows.begin() + kMaxShownRows)
                                                      : rows);
        return true;
    }
    case WM_NCDESTROY:
        // With no window, later loads, navigation and painting do nothing.
        window_ = nullptr;
        return true;
    default:
        break;
    }
    if (hooks.message_filter && hooks.message_filter(window_, message, wparam, lparam, result)) return true;
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        // Input is reported but still left to default handling.
        Report({{"type", "input"},
                {"view", id_},
                {"message", message},
                {"wparam", static_cast<uint64_t>(wparam)},
                {"lparam", static_cast<int64_t>(lparam)}});
        return false;
    case WM_PAINT: {
        // Taken over only for a transparent view with a paint hook. BeginPaint/EndPaint validate
        // the area, then the hook gets a captured DC and the painted rectangle.
        if (!transparent || !hooks.paint) return false;
        PAINTSTRUCT paint;
        BeginPaint(window_, &paint);
        EndPaint(window_, &paint);
        const RECT area = paint.rcPaint;
        HDC dc = ViewDC();
        hooks.paint(handle(), dc, width(), height(), &area);
        *result = 0;
        return true;
    }
    default:
        return false;
    }
}

void WebView::HandleInjection(const nlohmann::json& message) {
    // Each type replies through ReportDone; console replies inside InjectConsole so the reply is
    // not held up by the routine.
    const std::string type = message.value("type", "");
    if (type == "native_call") {
        std::vector<std::string> args;
        for (const auto& arg : message.value("args", nlohmann::json::array())) {
            // Non-string arguments become JSON text, so 5 becomes "5".
            args.push_back(arg.is_string() ? arg.get<std::string>() : arg.dump());
        }
        nlohmann::json result;
        CallNative(message.value("name", ""), args, &result);
        ReportDone(message, result);
    } else if (type == "follow_link") {
        Document link;
        link.address = Wide(message.value("url", ""));
        Load(std::move(link));
        ReportDone(message, nlohmann::json::object());
    } else if (type == "go_back") {
        ReportDone(message, {{"went", GoBack()}});
    } else if (type == "ready") {
        RaiseReady();
        ReportDone(message, {{"load_number", ready_count_}});
    } else if (type == "prompt") {
        ReportDone(message, InjectPrompt(message));
    } else if (type == "console") {
        InjectConsole(message);
    } else if (type == "script_result") {
        InjectScriptResult(message);
        ReportDone(message, nlohmann::json::object());
    } else if (type == "content_size") {
        content_size_ = std::make_pair(message.value("width", 0), message.value("height", 0));
        ReportDone(message, nlohmann::json::object());
    } else {
        ReportDone(message, {{"error", "unknown injection " + type}});
    }
}

nlohmann::json WebView::InjectPrompt(const nlohmann::json& message) {
    // The hook receives the texts as lent-string handles. The result it leaves is reported, or
    // null when it holds no text.
    if (!hooks.prompt_box) return {{"raised", false}, {"returned", false}, {"result", nullptr}};
    LentString text(Wide(message.value("message", ""))), default_value(Wide(message.value("default", "")));
    LentString result;
    const bool returned = hooks.prompt_box(handle(), text.get(), default_value.get(), result.get());
    return {{"raised", true},
            {"returned", returned},
            {"result", result.text() ? nlohmann::json(Utf8(result.text())) : nlohmann::json()}};
}

void WebView::InjectConsole(const nlohmann::json& message) {
    if (!hooks.console_message) {
        ReportDone(message, {{"raised", false}});
        return;
    }
    const std::wstring text = Wide(message.value("message", "")), url = Wide(message.value("url", ""));
    const wkeConsoleMessageRecord record = {message.value<uintptr_t>("source", 0), message.value<uintptr_t>("level", 0),
                                            text.c_str(), url.c_str(), message.value<uintptr_t>("line", 0),
                                            message.value<uintptr_t>("column", 0)};
    // Done first: the routine may run for long (the tests' host runs commands in it).
    ReportDone(message, {{"raised", true}});
    hooks.console_message(handle(), &record);
}

void WebView::InjectScriptResult(const nlohmann::json& message) {
    // Worked example: {"script":"a()","value":3} makes RunScript(L"a()") return the number 3. A
    // null, missing or object value clears the entry instead: the named script's entry, or the
    // default when no script is named.
    const nlohmann::json& value = message.contains("value") ? message["value"] : nlohmann::json();
    std::optional<wkeJSValue> result;
    if (value.is_string()) result = TextValue(Wide(value.get<std::string>()));
    else if (value.is_boolean()) result = BoolValue(value.get<bool>());
    else if (value.is_number()) result = NumberValue(value.get<double>());
    if (message.contains("script")) {
        const std::wstring script = Wide(message.value("script", ""));
        if (result) script_results_[script] = *result;
        else script_results_.erase(script);
    } else {
        default_script_result_ = result;
    }
}

}  // namespace wke
