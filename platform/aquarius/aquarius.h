// aquarius2.dll: the browser control of the main window.
//
// The program links aquarius2.dll's import library (CMake target `aquarius`) and
// includes this header. Everything it uses is here:
//
//   ProxySettings settings = ProxyBase::CreateSetting();
//   settings.SetUserAgent(user_agent);                       // and the other five texts
//   ProxyBase::Initialize(settings, &client);                // once, before any browser
//   ProxyWindowInfo info = ProxyBase::CreateAsChildWindow(parent, 0, 0, width, height);
//   client.CreateBrowser(info, url);                         // the browser arrives in OnAfterCreated
//   ...
//   browser.CloseBrowser(false);
//   Power::Shutdown();                                       // when the host window goes away
//
// Objects. Settings, window info, browser, frame, server, request, query callback and the
// context-menu objects are reference-counted objects of the component. The program sees
// them only through holders (ProxySettings, ProxyBrowser, ...): a holder owns one
// reference; copying it takes another, destroying or Reset() drops it. A holder built
// empty, or left empty by a failed operation, is valid: every operation on an empty holder
// does nothing and yields nothing (false, 0, the empty text, an empty holder). A holder is
// a plain value and not itself safe to change from two threads at once; the objects
// behind holders may be used from any thread.
//
// Texts. Texts go in and come back as the program has them (8-bit, passed as they are;
// page texts are usually UTF-8, the program's own GBK). Every returned text is a copy
// owned by the caller. Texts handed to callbacks are NUL-terminated and valid during the
// call only; copy what you keep.
//
// Callbacks. The program derives from ProxyClient and overrides the callbacks it handles;
// the others keep the defaults written beside them. Every callback runs on the
// component's own callback thread, never on the thread that created the browser, one at
// a time. A callback may call any operation of this header; no operation waits for the
// callback thread, so a callback may also wait for the UI thread (SendMessage) safely.
// A callback must not throw.
// The client must outlive every browser created through it and, for the library client
// given to Initialize, the engine itself (until Power::Shutdown).
//
// What the component does. It lays out no HTML and runs no script. Each address is
// loaded with a real HTTP(S) request (redirects followed) and the load end carries the
// real status code (0 when no response arrived, or for an address that is not http or
// https). The browser's child window shows the address with the status and zoom level,
// the page's own "velmora://" links (href values found in the loaded HTML) as buttons, each
// captioned with its anchor's text (entities decoded; the address where the anchor has no
// text), and a log of every script the program runs. Pressing a link button raises OnQuery
// with the link's address. A right click raises the context-menu callbacks. The local HTTP server of
// ProxyBase::CreateServer is a real TCP server.
//
// Automation channel (tests only). When the environment variable VELMORA_AUTOMATION names
// a loopback address ("127.0.0.1:port") at Initialize, the component connects there and
// exchanges one JSON object per line (UTF-8) with the tests; the messages are listed in
// automation.h beside this header.
// Without the variable it opens no socket of its own.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#ifdef AQUARIUS_BUILDING
#define AQUARIUS_API __declspec(dllexport)
#else
#define AQUARIUS_API __declspec(dllimport)
#endif

class ProxyClient;

// The component's side of the boundary: interfaces implemented inside aquarius2.dll.
// Programs use the holders further down, never these directly. Only pointers, numbers
// and NUL-terminated texts cross; returned texts are appended to the caller's string by
// a sink function that lives in the caller.
namespace aquarius {

using TextSink = void (*)(void* target, const char* text, size_t size);

inline void AppendToString(void* target, const char* text, size_t size) {
    static_cast<std::string*>(target)->append(text, size);
}

class Object {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~Object() = default;
};

class Settings : public Object {
public:
    virtual void SetCachePath(const char* path) = 0;
    virtual void SetUserDataPath(const char* path) = 0;
    virtual void SetLocale(const char* locale) = 0;
    virtual void SetAcceptLanguageList(const char* languages) = 0;
    virtual void SetUserAgent(const char* user_agent) = 0;
    virtual void SetProductVersion(const char* version) = 0;
};

class WindowInfo : public Object {};

class Frame : public Object {
public:
    virtual void LoadURL(const char* url) = 0;
    virtual void GetURL(TextSink sink, void* target) = 0;
    virtual void ExecuteJavaScriptEx(const char* code, const char* script_url, int start_line, TextSink sink,
                                     void* value, void* exception) = 0;
};

class Browser : public Object {
public:
    virtual Frame* GetMainFrame() = 0;  // a new reference, or null
    virtual void Reload() = 0;
    virtual void SetZoomLevel(double level) = 0;
    virtual void CloseBrowser(bool force) = 0;
};

class Server : public Object {
public:
    virtual void SendHttp500Response(int connection_id, const char* text) = 0;
    virtual void SendHttp404Response(int connection_id) = 0;
    virtual void CloseConnection(int connection_id) = 0;
};

class Request : public Object {
public:
    virtual void GetURL(TextSink sink, void* target) = 0;
};

class QueryCallback : public Object {
public:
    virtual void Success(const char* response) = 0;
};

class ContextMenuParams : public Object {
public:
    virtual int GetXCoord() = 0;
    virtual int GetYCoord() = 0;
};

class MenuModel : public Object {
public:
    virtual int GetCount() = 0;
    virtual void Clear() = 0;
};

class RunContextMenuCallback : public Object {
public:
    virtual void Continue(int command_id) = 0;
    virtual void Cancel() = 0;
};

class Engine {
public:
    virtual Settings* CreateSetting() = 0;  // new references, or null
    virtual bool Initialize(Settings* settings, ProxyClient* client) = 0;
    virtual WindowInfo* CreateAsChildWindow(HWND parent, int x, int y, int width, int height) = 0;
    virtual bool CreateBrowser(ProxyClient* client, WindowInfo* window_info, const char* url) = 0;
    virtual bool CreateServer(const char* address, int port, int backlog) = 0;
    virtual void ResizeBrowsers(ProxyClient* client, int width, int height) = 0;
    virtual void Shutdown() = 0;

protected:
    ~Engine() = default;
};

// A holder of one reference to an object of the component.
template <class T>
class Holder {
public:
    Holder() = default;
    // Takes over a reference the caller owns (as the component's Create... results are).
    static Holder Adopt(T* object) {
        Holder holder;
        holder.object_ = object;
        return holder;
    }
    // Takes a reference of its own.
    explicit Holder(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    Holder(const Holder& other) : Holder(other.object_) {}
    Holder(Holder&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    Holder& operator=(Holder other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Holder() { Reset(); }

    void Reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }
    bool empty() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    // The same object behind both holders (two empty holders are the same too).
    bool IsSame(const Holder& other) const { return object_ == other.object_; }
    T* get() const { return object_; }

private:
    T* object_ = nullptr;
};

// The one function the component exports: its engine, for the holders below.
extern "C" AQUARIUS_API Engine* AquariusEngine();

}  // namespace aquarius

// ---------------------------------------------------------------------------------------
// The program's side.

// Engine settings; give them to ProxyBase::Initialize. The user agent (or, when it is
// empty, the product version) goes out as "User-Agent" and the accept-language list as
// "Accept-Language" with every page request; the cache and user-data folders are created
// at Initialize when missing; the locale is kept.
class ProxySettings : public aquarius::Holder<aquarius::Settings> {
public:
    using Holder::Holder;
    ProxySettings(Holder h) : Holder(std::move(h)) {}
    void SetCachePath(const std::string& path) const { if (get()) get()->SetCachePath(path.c_str()); }
    void SetUserDataPath(const std::string& path) const { if (get()) get()->SetUserDataPath(path.c_str()); }
    void SetLocale(const std::string& locale) const { if (get()) get()->SetLocale(locale.c_str()); }
    void SetAcceptLanguageList(const std::string& list) const {
        if (get()) get()->SetAcceptLanguageList(list.c_str());
    }
    void SetUserAgent(const std::string& agent) const { if (get()) get()->SetUserAgent(agent.c_str()); }
    void SetProductVersion(const std::string& version) const {
        if (get()) get()->SetProductVersion(version.c_str());
    }
};

// Where a browser's window goes: a child of `parent` at x, y with width and height
// (ProxyBase::CreateAsChildWindow). The window info of a popup has no parent: the popup
// becomes a top-level window.
class ProxyWindowInfo : public aquarius::Holder<aquarius::WindowInfo> {
public:
    using Holder::Holder;
    ProxyWindowInfo(Holder h) : Holder(std::move(h)) {}
};

// The browser's one frame, the main frame.
class ProxyFrame : public aquarius::Holder<aquarius::Frame> {
public:
    using Holder::Holder;
    ProxyFrame(Holder h) : Holder(std::move(h)) {}
    // Starts a load; OnBeforeBrowse, then OnLoadEnd follow on the callback thread.
    void LoadURL(const std::string& url) const { if (get()) get()->LoadURL(url.c_str()); }
    // The address of the frame's current document (after redirects); empty before the first load.
    std::string GetURL() const {
        std::string url;
        if (get()) get()->GetURL(&aquarius::AppendToString, &url);
        return url;
    }
    // Logs and reports the script. Nothing evaluates it: the value and the exception text
    // are always empty.
    std::string ExecuteJavaScriptEx(const std::string& code, const std::string& script_url, int start_line,
                                    std::string* exception = nullptr) const {
        std::string value, error;
        if (get()) {
            get()->ExecuteJavaScriptEx(code.c_str(), script_url.c_str(), start_line, &aquarius::AppendToString,
                                       &value, &error);
        }
        if (exception) *exception = error;
        return value;
    }
};

class ProxyBrowser : public aquarius::Holder<aquarius::Browser> {
public:
    using Holder::Holder;
    ProxyBrowser(Holder h) : Holder(std::move(h)) {}
    ProxyFrame GetMainFrame() const {
        return get() ? ProxyFrame(aquarius::Holder<aquarius::Frame>::Adopt(get()->GetMainFrame())) : ProxyFrame();
    }
    // Loads the current address again; nothing before the first load.
    void Reload() const { if (get()) get()->Reload(); }
    // 0 is 100 %; shown in the window and reported, nothing is drawn larger or smaller.
    void SetZoomLevel(double level) const { if (get()) get()->SetZoomLevel(level); }
    // Closes the browser's window; afterwards the browser raises no callback and its
    // operations do nothing. No page can refuse, so `force` changes nothing.
    void CloseBrowser(bool force) const { if (get()) get()->CloseBrowser(force); }
};

// The local HTTP server of ProxyBase::CreateServer, as OnHttpRequest hands it over.
class ProxyServer : public aquarius::Holder<aquarius::Server> {
public:
    using Holder::Holder;
    ProxyServer(Holder h) : Holder(std::move(h)) {}
    // Sends status 500 with the text as body (text/html) on the connection; the connection
    // stays open. Nothing for a connection that is closed or unknown.
    void SendHttp500Response(int connection_id, const std::string& text) const {
        if (get()) get()->SendHttp500Response(connection_id, text.c_str());
    }
    // Sends status 404 with an empty body on the connection; the connection stays open.
    void SendHttp404Response(int connection_id) const { if (get()) get()->SendHttp404Response(connection_id); }
    // Closes the connection after whatever was sent on it.
    void CloseConnection(int connection_id) const { if (get()) get()->CloseConnection(connection_id); }
};

// A request: of a navigation (OnBeforeBrowse) or one the local server received (OnHttpRequest).
class ProxyRequest : public aquarius::Holder<aquarius::Request> {
public:
    using Holder::Holder;
    ProxyRequest(Holder h) : Holder(std::move(h)) {}
    // The full address; for the local server "http://" address ":" port and the request target.
    std::string GetURL() const {
        std::string url;
        if (get()) get()->GetURL(&aquarius::AppendToString, &url);
        return url;
    }
};

// Answers one page query. Only the first answer counts.
class ProxyQueryCallback : public aquarius::Holder<aquarius::QueryCallback> {
public:
    using Holder::Holder;
    ProxyQueryCallback(Holder h) : Holder(std::move(h)) {}
    void Success(const std::string& response) const { if (get()) get()->Success(response.c_str()); }
};

// Where the right click was, in the browser window's client coordinates.
class ProxyContextMenuParams : public aquarius::Holder<aquarius::ContextMenuParams> {
public:
    using Holder::Holder;
    ProxyContextMenuParams(Holder h) : Holder(std::move(h)) {}
    int GetXCoord() const { return get() ? get()->GetXCoord() : 0; }
    int GetYCoord() const { return get() ? get()->GetYCoord() : 0; }
};

// The command of the component's own context menu's one item.
constexpr int kProxyMenuReload = 1;

// The items of the component's own context menu (one: kProxyMenuReload). Cleared, no menu
// is shown.
class ProxyMenuModel : public aquarius::Holder<aquarius::MenuModel> {
public:
    using Holder::Holder;
    ProxyMenuModel(Holder h) : Holder(std::move(h)) {}
    int GetCount() const { return get() ? get()->GetCount() : 0; }
    void Clear() const { if (get()) get()->Clear(); }
};

// For a client that runs the context menu itself: Continue runs the chosen command
// (kProxyMenuReload), Cancel runs none. Only the first call counts.
class ProxyRunContextMenuCallback : public aquarius::Holder<aquarius::RunContextMenuCallback> {
public:
    using Holder::Holder;
    ProxyRunContextMenuCallback(Holder h) : Holder(std::move(h)) {}
    void Continue(int command_id) const { if (get()) get()->Continue(command_id); }
    void Cancel() const { if (get()) get()->Cancel(); }
};

// The client: browsers created through it raise their callbacks on it; the library client
// given to ProxyBase::Initialize also receives the local server's requests.
class ProxyClient {
public:
    virtual ~ProxyClient() = default;

    // Creates a browser in the window the window info names and starts loading the
    // address. False when the engine is not running or the window info is empty or its
    // window cannot be made. The browser arrives later through OnAfterCreated.
    bool CreateBrowser(const ProxyWindowInfo& window_info, const std::string& url) {
        return window_info && aquarius::AquariusEngine()->CreateBrowser(this, window_info.get(), url.c_str());
    }
    // The host window's new size: every child browser of this client takes it.
    void OnSizeChanged(int width, int height) { aquarius::AquariusEngine()->ResizeBrowsers(this, width, height); }

    // The page asks to open a window (the tests inject these). True cancels it; false
    // opens a popup browser in a top-level window of its own, which raises
    // OnAfterCreated and loads the target address.
    virtual bool OnBeforePopup(const ProxyBrowser& browser, const ProxyFrame& frame, const char* target_url,
                               const char* target_frame_name, int target_disposition, bool user_gesture,
                               const ProxyWindowInfo& window_info, const ProxySettings& settings,
                               bool& no_javascript_access) {
        (void)browser, (void)frame, (void)target_url, (void)target_frame_name, (void)target_disposition;
        (void)user_gesture, (void)window_info, (void)settings, (void)no_javascript_access;
        return false;
    }
    // A browser (the first one or a popup) exists; it is open until CloseBrowser.
    virtual void OnAfterCreated(const ProxyBrowser& browser) { (void)browser; }
    // A load ended with this HTTP status (0: no response, or not an http/https address).
    virtual void OnLoadEnd(const ProxyBrowser& browser, const ProxyFrame& frame, int http_status_code) {
        (void)browser, (void)frame, (void)http_status_code;
    }
    // A right click, before the menu: clearing the model shows no menu.
    virtual void OnBeforeContextMenu(const ProxyBrowser& browser, const ProxyFrame& frame,
                                     const ProxyContextMenuParams& params, const ProxyMenuModel& model) {
        (void)browser, (void)frame, (void)params, (void)model;
    }
    // True: the client runs the menu (and may answer through the callback, or never);
    // false: the component shows its own menu of the model's items.
    virtual bool RunContextMenu(const ProxyBrowser& browser, const ProxyFrame& frame,
                                const ProxyContextMenuParams& params, const ProxyMenuModel& model,
                                const ProxyRunContextMenuCallback& callback) {
        (void)browser, (void)frame, (void)params, (void)model, (void)callback;
        return false;
    }
    // The component runs no script, so it raises no console message.
    virtual bool OnConsoleMessage(const ProxyBrowser& browser, int level, const char* message, const char* source,
                                  int line) {
        (void)browser, (void)level, (void)message, (void)source, (void)line;
        return false;
    }
    // Before each navigation (load, reload, first load, popup); true cancels it.
    virtual bool OnBeforeBrowse(const ProxyBrowser& browser, const ProxyFrame& frame, const ProxyRequest& request,
                                bool user_gesture, bool is_redirect) {
        (void)browser, (void)frame, (void)request, (void)user_gesture, (void)is_redirect;
        return false;
    }
    // One complete request on the local server. The connection stays open until the
    // client or CloseConnection closes it; several requests may come on one connection.
    // client_address is the peer's dotted IPv4 address.
    virtual void OnHttpRequest(const ProxyServer& server, int connection_id, const char* client_address,
                               const ProxyRequest& request) {
        (void)server, (void)connection_id, (void)client_address, (void)request;
    }
    // A page query (a link pressed, or one the tests inject). Return true to answer it
    // through the callback (now or later); false leaves it unhandled, which fails it.
    virtual bool OnQuery(const ProxyBrowser& browser, const ProxyFrame& frame, int64_t query_id, const char* request,
                         bool persistent, const ProxyQueryCallback& callback) {
        (void)browser, (void)frame, (void)query_id, (void)request, (void)persistent, (void)callback;
        return false;
    }
};

class ProxyBase {
public:
    static ProxySettings CreateSetting() {
        return ProxySettings(aquarius::Holder<aquarius::Settings>::Adopt(aquarius::AquariusEngine()->CreateSetting()));
    }
    // Starts the engine with the settings' values and the library client. Once: a second
    // call, a call after Power::Shutdown, or empty settings give false.
    static bool Initialize(const ProxySettings& settings, ProxyClient* client) {
        return settings && client && aquarius::AquariusEngine()->Initialize(settings.get(), client);
    }
    static ProxyWindowInfo CreateAsChildWindow(HWND parent, int x, int y, int width, int height) {
        return ProxyWindowInfo(aquarius::Holder<aquarius::WindowInfo>::Adopt(
            aquarius::AquariusEngine()->CreateAsChildWindow(parent, x, y, width, height)));
    }
    // Listens on the dotted IPv4 address and port with the backlog; requests go to the
    // library client's OnHttpRequest. False when the engine is not running or the address
    // cannot be taken (in use, not an address of this machine).
    static bool CreateServer(const std::string& address, int port, int backlog) {
        return aquarius::AquariusEngine()->CreateServer(address.c_str(), port, backlog);
    }
};

class Power {
public:
    // Stops the engine: closes the servers and every browser window on the calling thread,
    // then waits (messages kept flowing, at most 10 s) for a callback that is still running.
    // Afterwards no callback comes and every operation does nothing.
    static void Shutdown() { aquarius::AquariusEngine()->Shutdown(); }
};
