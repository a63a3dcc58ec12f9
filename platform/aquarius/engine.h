// The engine: the one object behind aquarius2.dll's export. It owns the callback thread,
// the open browsers, the local servers and the automation channel.
#pragma once
#include <windows.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "browser.h"
#include "callback_thread.h"
#include "local_server.h"
#include "objects.h"

namespace aquarius {

// Where a popup's top-level window opens.
constexpr RECT kPopupPlace = {CW_USEDEFAULT, CW_USEDEFAULT, 800, 600};

class EngineImpl final : public Engine {
public:
    static EngineImpl& Instance();

    Settings* CreateSetting() override;
    bool Initialize(Settings* settings, ProxyClient* client) override;
    WindowInfo* CreateAsChildWindow(HWND parent, int x, int y, int width, int height) override;
    bool CreateBrowser(ProxyClient* client, WindowInfo* window_info, const char* url) override;
    bool CreateServer(const char* address, int port, int backlog) override;
    void ResizeBrowsers(ProxyClient* client, int width, int height) override;
    void Shutdown() override;

    // Runs the task on the callback thread; false when the engine is not running.
    bool Post(std::function<void()> task) { return callback_thread_.Post(std::move(task)); }
    int64_t NextQueryId() { return ++last_query_id_; }
    EngineSettings settings() const;
    ProxyClient* library_client() const { return library_client_; }

    // A browser with the next number; OpenBrowser gives it its window.
    BrowserRef NewBrowser(ProxyClient* client, bool child);
    // On the thread that will own the window: makes it, then raises OnAfterCreated and
    // loads the address on the callback thread.
    bool OpenBrowser(const BrowserRef& browser, HWND parent, RECT place, const std::string& url);
    // The browser is closed: the engine lets go of it.
    void Forget(BrowserImpl* browser);

private:
    enum class State { kNew, kRunning, kStopped };

    EngineImpl() = default;
    static void Inject(const nlohmann::json& message);
    void HandleInjection(const nlohmann::json& message);
    BrowserRef FindBrowser(int id);

    mutable std::mutex mutex_;
    State state_ = State::kNew;
    EngineSettings settings_;
    ProxyClient* library_client_ = nullptr;
    std::vector<BrowserRef> browsers_;
    std::vector<Holder<ServerImpl>> servers_;
    int last_browser_id_ = 0;
    std::atomic<int64_t> last_query_id_{0};
    CallbackThread callback_thread_;
};

}  // namespace aquarius
