/*
 * Implements the process-wide engine. Initialize copies the settings, starts Winsock, the callback
 * thread and the automation channel, and moves state_ from kNew to kRunning. Shutdown moves it to
 * kStopped. Browsers are numbered and listed under the mutex and get their windows on the calling
 * thread, then a task on the callback thread raises their creation and navigates them. Injections
 * from the channel are posted to the same thread, applied to the browser they name, and answered
 * with a done report. Lists are copied or swapped out under the lock, so callbacks and closes run
 * without it.
 */
#include "engine.h"

#include <winsock2.h>

#include "automation.h"
#include "browser_window.h"
#include "file_helpers.h"

namespace aquarius {

EngineImpl& EngineImpl::Instance() {
    // Never destroyed: at process exit its threads are already gone, and a joinable
    // thread's destructor would end the process with an error instead of its own code.
    static EngineImpl* engine = new EngineImpl;
    return *engine;
}

Settings* EngineImpl::CreateSetting() { return NewReference(new SettingsImpl); }

bool EngineImpl::Initialize(Settings* settings, ProxyClient* client) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only one Initialize can succeed; once state_ has left kNew, every later call returns false.
    if (state_ != State::kNew || !settings || !client) return false;
    settings_ = static_cast<SettingsImpl*>(settings)->values();
    for (const std::string* folder : {&settings_.cache_path, &settings_.user_data_path}) {
        // Missing folders are created; empty paths are skipped.
        if (!folder->empty() && !IsDirectory(*folder)) EnsureDirectory(*folder);
    }
    WSADATA wsa;
    // On failure state_ stays kNew, so Initialize may be tried again.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
    if (!callback_thread_.Start()) {
        WSACleanup();
        return false;
    }
    library_client_ = client;
    // The channel opens only after the callback thread runs, because its handler posts to that
    // thread.
    OpenAutomation(&EngineImpl::Inject);
    state_ = State::kRunning;
    return true;
}

WindowInfo* EngineImpl::CreateAsChildWindow(HWND parent, int x, int y, int width, int height) {
    // This RECT carries width and height in right and bottom rather than corners, which is what
    // CreateBrowserWindow reads.
    return NewReference(new WindowInfoImpl(parent, RECT{x, y, width, height}));
}

bool EngineImpl::CreateBrowser(ProxyClient* client, WindowInfo* window_info, const char* url) {
    if (!client || !window_info) return false;
    const auto* info = static_cast<WindowInfoImpl*>(window_info);
    // A browser with a parent counts as a child, which is what ResizeBrowsers matches on.
    const BrowserRef browser = NewBrowser(client, info->parent() != nullptr);
    return browser && OpenBrowser(browser, info->parent(), info->place(), url ? url : "");
}

BrowserRef EngineImpl::NewBrowser(ProxyClient* client, bool child) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::kRunning) return {};
    // Ids rise from 1 and are never reused within the process.
    return BrowserRef(new BrowserImpl(++last_browser_id_, client, child));
}

bool EngineImpl::OpenBrowser(const BrowserRef& browser, HWND parent, RECT place, const std::string& url) {
    if (!browser || !CreateBrowserWindow(browser.get(), parent, place, url)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // If the engine is no longer running, the window exists but the browser is not listed.
        if (state_ == State::kRunning) browsers_.push_back(browser);
    }
    // Both steps share one task, so OnAfterCreated always comes before the first OnBeforeBrowse.
    const bool posted = Post([browser, url] {
        browser.get()->RaiseCreated();
        browser.get()->Navigate(url);
    });
    // If the callback thread has stopped, the browser is closed, which also closes the window just
    // made.
    if (!posted) browser.get()->Close();
    return posted;
}

void EngineImpl::Forget(BrowserImpl* browser) {
    BrowserRef gone;  // released outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
        if (it->get() == browser) {
            gone = std::move(*it);
            browsers_.erase(it);
            // Only the first match is removed; a browser that is not listed leaves the list
            // unchanged.
            return;
        }
    }
}

bool EngineImpl::CreateServer(const char* address, int port, int backlog) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::kRunning) return false;
    }
    Holder<ServerImpl> server = ServerImpl::Listen(address ? address : "", port, backlog);
    if (!server) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // state_ is checked again because Shutdown may have run while Listen worked without the lock.
    if (state_ != State::kRunning) return false;  // the holder stops it
    servers_.push_back(std::move(server));
    return true;
}

void EngineImpl::ResizeBrowsers(ProxyClient* client, int width, int height) {
    std::vector<BrowserRef> browsers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy lets the resize calls run without the lock.
        browsers = browsers_;
    }
    for (const BrowserRef& browser : browsers) {
        // Only this client's child browsers follow the host's size; top-level windows keep theirs.
        if (browser.get()->client() != client || !browser.get()->child()) continue;
        ResizeBrowserWindow(browser.get()->window(), width, height);
        ReportResize(browser.get()->id(), width, height);
    }
}

void EngineImpl::Shutdown() {
    std::vector<BrowserRef> browsers;
    std::vector<Holder<ServerImpl>> servers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool running = state_ == State::kRunning;
        state_ = State::kStopped;
        // Before Initialize or on a second call, nothing is torn down, but state_ still becomes
        // kStopped, so Initialize can no longer succeed.
        if (!running) return;
        browsers.swap(browsers_);
        servers.swap(servers_);
    }
    for (const Holder<ServerImpl>& server : servers) server.get()->Stop();
    for (const BrowserRef& browser : browsers) browser.get()->Close();
    // Servers and browsers close first; the callback thread then gets up to 10000 ms to finish its
    // running task.
    callback_thread_.Stop(10000);
    // The shutdown report goes out before the channel closes.
    ReportShutdown();
    CloseAutomation();
    WSACleanup();
}

EngineSettings EngineImpl::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void EngineImpl::Inject(const nlohmann::json& message) {
    // The message is copied into the task and handled on the callback thread, not on the channel's
    // own thread.
    Instance().Post([message] { Instance().HandleInjection(message); });
}

void EngineImpl::HandleInjection(const nlohmann::json& message) {
    nlohmann::json result = nlohmann::json::object();
    try {
        const std::string type = message.value("type", "");
        const BrowserRef browser = FindBrowser(message.value("browser", 0));
        if (!browser) {
            result["error"] = "no browser";
        } else if (type == "query") {
            browser.get()->RaiseQuery(message.value("request", ""), message.value("persistent", false), &result);
        } else if (type == "load_end") {
            // A load_end without a status reports 200.
            browser.get()->RaiseLoadEnd(message.value("status", 200), message.value("url", ""), &result);
        } else if (type == "popup") {
            browser.get()->RaisePopup(message, &result);
        } else {
            result["error"] = "unknown injection";
        }
    } catch (const nlohmann::json::exception& error) {
        result["error"] = error.what();
    }
    ReportDone(message, result);
}

BrowserRef EngineImpl::FindBrowser(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const BrowserRef& browser : browsers_) {
        // An id of 0 matches the first listed browser, the oldest one still open.
        if (id == 0 || browser.get()->id() == id) return browser;
    }
    return {};
}

extern "C" AQUARIUS_API Engine* AquariusEngine() { return &EngineImpl::Instance(); }

}  // namespace aquarius
