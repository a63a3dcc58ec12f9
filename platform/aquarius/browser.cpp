/*
 * Implements a browser and its main frame. Calls from the program take the browser's mutex for the
 * state they share. Navigation and injected events run as tasks on the engine's callback thread
 * and raise the client's callbacks there. Navigate loads the page and stores its final URL,
 * failure notice and scheme links under a new generation. It then asks the window to refresh, and
 * the window pulls that state through View. Each Raise method checks closed first, wraps the
 * browser and frame in proxies for the client, and writes its outcome into the injection's JSON
 * result.
 */
#include "browser.h"

#include "automation.h"
#include "browser_window.h"
#include "engine.h"
#include "html_links.h"
#include "load_notice.h"
#include "objects.h"
#include "page_load.h"

namespace aquarius {

namespace {

// A page with more links than this shows the first ones only.
constexpr size_t kMaxLinks = 64;
constexpr const char* kQueryScheme = "velmora://";

}  // namespace

void FrameImpl::AddRef() { browser_.AddRef(); }

void FrameImpl::Release() { browser_.Release(); }

// A null url becomes empty, and BrowserImpl::LoadURL drops an empty url.
void FrameImpl::LoadURL(const char* url) { browser_.LoadURL(url ? url : ""); }

void FrameImpl::GetURL(TextSink sink, void* target) {
    const std::string url = browser_.url();
    // The sink gets the pointer and length of a local copy, which is valid only during this call.
    sink(target, url.data(), url.size());
}

void FrameImpl::ExecuteJavaScriptEx(const char* code, const char* script_url, int start_line, TextSink, void*,
                                    void*) {
    // Nothing evaluates the script: value and exception stay empty.
    browser_.RunScript(code ? code : "", script_url ? script_url : "", start_line);
}

// The frame is a member of the browser, so the pointer handed out stays valid only while the
// browser's count keeps it alive.
Frame* BrowserImpl::GetMainFrame() { return NewReference(&frame_); }

// Reload reuses the current URL; before any load it is empty and LoadURL ignores it.
void BrowserImpl::Reload() { LoadURL(url()); }

void BrowserImpl::LoadURL(const std::string& url) {
    if (url.empty() || closed()) return;
    // The task holds its own reference, so the browser stays alive until Navigate has run, even if
    // every other reference is released first.
    BrowserRef self(this);
    // Navigate is posted rather than run here because it waits on the page load and raises the
    // client's callbacks, which run on the callback thread.
    EngineImpl::Instance().Post([self, url] { self.get()->Navigate(url); });
}

void BrowserImpl::SetZoomLevel(double level) {
    // The zoom level changes nothing on the shown page; it is only reported.
    if (!closed()) ReportZoom(id_, level);
}

void BrowserImpl::CloseBrowser(bool) { Close(); }

std::string BrowserImpl::url() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
}

void BrowserImpl::RunScript(const std::string& code, const std::string& script_url, int start_line) {
    std::string frame_url;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        // The closed check and the URL copy share one lock, so a script is never reported against
        // a URL read after close.
        frame_url = url_;
    }
    ReportScript(id_, frame_url, code, script_url, start_line);
}

HWND BrowserImpl::window() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_;
}

void BrowserImpl::AttachWindow(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
}

void BrowserImpl::WindowDestroyed() {
    BrowserRef self(this);  // the engine's reference may be the last but one
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // closed_ is set before Forget, so tasks already queued for this browser find it closed
        // and return.
        closed_ = true;
        window_ = nullptr;
    }
    EngineImpl::Instance().Forget(this);
}

void BrowserImpl::Close() {
    BrowserRef self(this);
    HWND window;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first Close gets past this check, so Forget and the window close each run once.
        if (closed_) return;
        closed_ = true;
        window = window_;
    }
    // Forget drops the engine's list reference; self keeps the browser alive until the window has
    // been asked to close.
    EngineImpl::Instance().Forget(this);
    CloseBrowserWindow(window);
}

bool BrowserImpl::closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

// Posts the refresh to the window's thread; a null window, not yet attached or already destroyed,
// makes this a no-op.
void BrowserImpl::Refresh() const { RefreshBrowserWindow(window()); }

BrowserView BrowserImpl::View(int links_generation_shown) const {
    std::lock_guard<std::mutex> lock(mutex_);
    BrowserView view;
    view.links_generation = links_generation_;
    // Example: the window last showed generation 2 and the browser is at 3, so links and notice
    // are copied. If both are at 3, only the generation comes back and Sync returns early.
    if (links_generation_ != links_generation_shown) {
        view.links = links_;
        view.notice = notice_;
    }
    return view;
}

void BrowserImpl::RaiseCreated() {
    if (!closed()) client_->OnAfterCreated(ProxyBrowser(this));
}

void BrowserImpl::Navigate(const std::string& url) {
    if (closed()) return;
    const ProxyBrowser browser(this);
    const ProxyFrame frame(&frame_);
    // A true return from OnBeforeBrowse cancels the navigation before any request is made.
    if (client_->OnBeforeBrowse(browser, frame, ProxyRequest(new RequestImpl(url)), false, false)) return;
    const EngineSettings settings = EngineImpl::Instance().settings();
    // An empty user_agent setting falls back to product_version.
    const std::string& agent = settings.user_agent.empty() ? settings.product_version : settings.user_agent;
    pageload::PageRequest request;
    request.url = url;
    request.user_agent = agent;
    request.accept_language = settings.accept_languages;
    // The page loads without the lock held, so url(), View and Close from other threads are not
    // held up for the length of the load.
    const pageload::PageResponse page = pageload::LoadPage(request);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // If the browser closed while its page loaded, the result is dropped and no OnLoadEnd is
        // raised.
        if (closed_) return;
        url_ = page.url;
        notice_ = LoadFailureNotice(page);
        // Links are searched only on a page that loaded, at most kMaxLinks of them; a failed page
        // shows its notice alone.
        links_ = notice_.empty() ? FindSchemeLinks(page.body, kQueryScheme, kMaxLinks) : std::vector<PageLink>{};
        // A new generation makes the window rebuild its buttons on the next Sync, even when the
        // links are unchanged.
        ++links_generation_;
    }
    Refresh();
    client_->OnLoadEnd(browser, frame, page.status);
    ReportLoad(id_, page.url, page.status);
}

void BrowserImpl::RaiseQuery(const std::string& request, bool persistent, nlohmann::json* result) {
    if (closed()) {
        if (result) (*result)["error"] = "browser closed";
        return;
    }
    const int64_t query_id = EngineImpl::Instance().NextQueryId();
    const Holder<QueryCallbackImpl> callback(new QueryCallbackImpl(id_, query_id));
    const bool handled = client_->OnQuery(ProxyBrowser(this), ProxyFrame(&frame_), query_id, request.c_str(),
                                          persistent, ProxyQueryCallback(callback.get()));
    // A query the client does not take is failed at once, so its answer is reported with success
    // false and text "unhandled".
    if (!handled) callback.get()->Fail("unhandled");
    // result is null for a pressed link and set for an injection, so only injections get query_id
    // and handled back.
    if (result) {
        (*result)["query_id"] = query_id;
        (*result)["handled"] = handled;
    }
}

void BrowserImpl::RaiseLoadEnd(int status, const std::string& url, nlohmann::json* result) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            (*result)["error"] = "browser closed";
            return;
        }
        // An empty url leaves the current address as it was.
        if (!url.empty()) url_ = url;
    }
    client_->OnLoadEnd(ProxyBrowser(this), ProxyFrame(&frame_), status);
}

void BrowserImpl::RaisePopup(const nlohmann::json& injection, nlohmann::json* result) {
    if (closed()) {
        (*result)["error"] = "browser closed";
        return;
    }
    const std::string url = injection.value("url", "");
    const std::string frame_name = injection.value("frame_name", "");
    const ProxyWindowInfo window_info(new WindowInfoImpl(nullptr, kPopupPlace));
    const ProxySettings settings(new SettingsImpl);
    bool no_javascript_access = false;
    // Changes the client makes to window_info, settings or no_javascript_access are not read back
    // here; only the returned flag is used.
    const bool cancelled = client_->OnBeforePopup(
        ProxyBrowser(this), ProxyFrame(&frame_), url.c_str(), frame_name.c_str(), injection.value("disposition", 0),
        injection.value("user_gesture", false), window_info, settings, no_javascript_access);
    (*result)["cancelled"] = cancelled;
    if (cancelled) return;
    // The popup is numbered now, but its window is made later on the opener window's thread.
    const BrowserRef popup = EngineImpl::Instance().NewBrowser(client_, false);
    // True means only that the request was posted, so popup_browser is reported before the popup's
    // window exists.
    if (OpenPopupWindow(window(), popup, url)) {
        (*result)["popup_browser"] = popup.get()->id();
    } else {
        (*result)["error"] = "no window to open a popup from";
    }
}

void BrowserImpl::RaiseContextMenu(int x, int y) {
    if (closed()) return;
    const ProxyBrowser browser(this);
    const ProxyFrame frame(&frame_);
    const Holder<MenuModelImpl> model(new MenuModelImpl);
    const ProxyContextMenuParams params(new ContextMenuParamsImpl(x, y));
    client_->OnBeforeContextMenu(browser, frame, params, ProxyMenuModel(model.get()));
    bool shown = false;
    // A model left empty by OnBeforeContextMenu means no menu at all, and shown stays false.
    if (model.get()->GetCount() > 0) {
        const ProxyRunContextMenuCallback callback(new RunContextMenuCallbackImpl(this));
        if (!client_->RunContextMenu(browser, frame, params, ProxyMenuModel(model.get()), callback)) {
            // When the client does not run the menu itself, the component's own menu is posted to
            // the window thread. shown reflects that post, not the user's choice.
            shown = ShowBrowserMenu(window(), x, y, model.get()->items());
        }
    }
    ReportContextMenu(id_, shown);
}

void BrowserImpl::RunMenuCommand(int command) {
    // Every other command is ignored.
    if (command == kProxyMenuReload) Reload();
}

}  // namespace aquarius
