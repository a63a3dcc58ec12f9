// A host for aquarius2.dll in the tests: loads it as the main program does (import
// library, settings, Initialize, a child browser in its window at the given address)
// and logs every callback as one JSON line, with the thread it came on.
//   aquarius_host URL LOG_FILE [--server PORT] [--popups allow] [--queries unhandled]
//                 [--zoom LEVEL] [--context-menu own|none]
// Its answers: a query gets Success("") and a script; a load end with status 200 gets a
// script (and the zoom level when given); a local-server request gets status 500 "system
// error" and its connection closed, except a path ending in "/open", whose connection
// stays open. With "--context-menu own" the host runs the context menu itself and picks
// reload; with "none" it clears the menu.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "aquarius.h"
#include "run_folder.h"

namespace {

struct Options {
    std::string url;
    std::string log_path;
    int server_port = 0;
    bool allow_popups = false;
    bool answer_queries = true;
    double zoom = 0;
    std::string context_menu;  // "own", "none", or the component's menu
};

Options options;
DWORD ui_thread = 0;
std::mutex log_mutex;

void Log(nlohmann::json line) {
    line["ui"] = GetCurrentThreadId() == ui_thread;
    line["thread"] = GetCurrentThreadId();
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard<std::mutex> lock(log_mutex);
    if (FILE* file = std::fopen(options.log_path.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

class HostClient : public ProxyClient {
public:
    bool OnBeforePopup(const ProxyBrowser&, const ProxyFrame&, const char* target_url, const char* frame_name,
                       int disposition, bool user_gesture, const ProxyWindowInfo&, const ProxySettings&,
                       bool&) override {
        Log({{"event", "OnBeforePopup"},
             {"url", target_url},
             {"frame_name", frame_name},
             {"disposition", disposition},
             {"user_gesture", user_gesture}});
        return !options.allow_popups;
    }

    void OnAfterCreated(const ProxyBrowser& browser) override {
        Log({{"event", "OnAfterCreated"}, {"first", !first_browser_}});
        std::lock_guard<std::mutex> lock(mutex_);
        if (!first_browser_) first_browser_ = browser;
    }

    void OnLoadEnd(const ProxyBrowser& browser, const ProxyFrame& frame, int status) override {
        const std::string url = frame.GetURL();
        Log({{"event", "OnLoadEnd"}, {"status", status}, {"url", url}});
        if (status != 200) return;
        frame.ExecuteJavaScriptEx("host.loaded('" + url + "')", "native", 1);
        if (options.zoom != 0) browser.SetZoomLevel(options.zoom);
    }

    void OnBeforeContextMenu(const ProxyBrowser&, const ProxyFrame&, const ProxyContextMenuParams& params,
                             const ProxyMenuModel& model) override {
        Log({{"event", "OnBeforeContextMenu"}, {"x", params.GetXCoord()}, {"y", params.GetYCoord()},
             {"items", model.GetCount()}});
        if (options.context_menu == "none") model.Clear();
    }

    bool RunContextMenu(const ProxyBrowser&, const ProxyFrame&, const ProxyContextMenuParams&, const ProxyMenuModel&,
                        const ProxyRunContextMenuCallback& callback) override {
        Log({{"event", "RunContextMenu"}});
        if (options.context_menu != "own") return false;
        callback.Continue(kProxyMenuReload);
        return true;
    }

    bool OnBeforeBrowse(const ProxyBrowser&, const ProxyFrame&, const ProxyRequest& request, bool user_gesture,
                        bool is_redirect) override {
        Log({{"event", "OnBeforeBrowse"}, {"url", request.GetURL()}, {"user_gesture", user_gesture},
             {"is_redirect", is_redirect}});
        return false;
    }

    void OnHttpRequest(const ProxyServer& server, int connection, const char* client_address,
                       const ProxyRequest& request) override {
        const std::string url = request.GetURL();
        Log({{"event", "OnHttpRequest"}, {"url", url}, {"connection", connection}, {"client", client_address}});
        server.SendHttp500Response(connection, "system error");
        if (url.size() < 5 || url.compare(url.size() - 5, 5, "/open") != 0) server.CloseConnection(connection);
    }

    bool OnQuery(const ProxyBrowser& browser, const ProxyFrame& frame, int64_t query_id, const char* request,
                 bool persistent, const ProxyQueryCallback& callback) override {
        Log({{"event", "OnQuery"},
             {"query_id", query_id},
             {"request", request},
             {"persistent", persistent},
             {"same_browser", browser.IsSame(FirstBrowser())}});
        if (!options.answer_queries) return false;
        callback.Success("");
        frame.ExecuteJavaScriptEx("host.answered(" + std::to_string(query_id) + ")", "native", 1);
        return true;
    }

    ProxyBrowser FirstBrowser() {
        std::lock_guard<std::mutex> lock(mutex_);
        return first_browser_;
    }

private:
    std::mutex mutex_;
    ProxyBrowser first_browser_;
};

HostClient client;

bool ParseOptions(int argc, char** argv) {
    if (argc < 3) return false;
    options.url = argv[1];
    options.log_path = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--server") options.server_port = std::atoi(value.c_str());
        else if (name == "--popups") options.allow_popups = value == "allow";
        else if (name == "--queries") options.answer_queries = value != "unhandled";
        else if (name == "--zoom") options.zoom = std::atof(value.c_str());
        else if (name == "--context-menu") options.context_menu = value;
        else return false;
    }
    return true;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        client.OnSizeChanged(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_DESTROY:
        client.FirstBrowser().CloseBrowser(false);
        Power::Shutdown();
        Log({{"event", "shutdown"}});
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

void StartBrowser(HWND window) {
    const std::string folder = RunFolder();
    ProxySettings settings = ProxyBase::CreateSetting();
    settings.SetCachePath(folder + "\\Cache");
    settings.SetUserDataPath(folder + "\\UserData");
    settings.SetLocale("zh-CN");
    settings.SetAcceptLanguageList("zh-CN");
    settings.SetUserAgent("velmora_host_test");
    settings.SetProductVersion("velmora_host_test");
    Log({{"event", "initialize"}, {"ok", ProxyBase::Initialize(settings, &client)}});
    if (options.server_port) {
        Log({{"event", "create_server"}, {"ok", ProxyBase::CreateServer("127.0.0.1", options.server_port, 20)}});
    }
    RECT area;
    GetClientRect(window, &area);
    ProxyWindowInfo info = ProxyBase::CreateAsChildWindow(window, 0, 0, area.right, area.bottom);
    Log({{"event", "create_browser"}, {"ok", client.CreateBrowser(info, options.url)}});
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (!ParseOptions(__argc, __argv)) return 2;
    ui_thread = GetCurrentThreadId();
    WNDCLASSW kind = {};
    kind.lpfnWndProc = HostWindowProc;
    kind.hInstance = instance;
    kind.lpszClassName = L"AquariusHost";
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&kind);
    HWND window = CreateWindowW(L"AquariusHost", L"aquarius host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 1000, 640,
                                nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    StartBrowser(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
