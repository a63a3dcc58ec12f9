#include "program_globals.h"

#include "ajax_relay.h"
#include "download_window.h"
#include "task_list.h"
#include "wke_view.h"

std::string base_url;
std::string app_version;
std::string user_agent;
int screen_dpi = 0;
PrivateFont private_font;
ProxyBrowser main_browser;
std::string current_page_url;
int page_ready = 0;
std::string pending_magnet;
PendingDownload pending_download;
int batch_mode = 0;
std::string last_clipboard_text;
ToastState toast_state;
int float_dragging = 0;
DragOrigin float_drag_origin;
LaunchInfo launch_info;
std::string update_url;
int tray_menu_misses = 0;
MutexLock ajax_lock;
Settings app_settings;
AjaxRequest ajax_request;

void InitGlobals() {
    main_browser.Reset();
    app_settings = Settings{};
    private_font = PrivateFont{};
    launch_info = LaunchInfo{};
    ajax_request = AjaxRequest{};
    float_drag_origin = DragOrigin{};
    download_view = WkeView{};
}

namespace {
// Idle workers end within milliseconds; the bound only keeps a stuck one from holding the exit.
constexpr DWORD kIdleWorkersEndWait = 2000;
}  // namespace

void FreeGlobals() {
    // The browser object lives in aquarius2.dll: its reference goes back before the
    // library is unloaded. The locks stay open until the process ends.
    main_browser.Reset();
    // Told to stop without waiting: the worker that runs the endless scheduler job goes on
    // until the process ends, and the pool's storage with it. The idle workers leave at once
    // and are let end first: a thread still on its way out as the process ends can crash it.
    worker_pool.Destroy(2);
    worker_pool.AwaitIdleWorkersEnded(kIdleWorkersEndWait);
    FreeTaskEngineRecords();
    app_settings = Settings{};
    private_font = PrivateFont{};
    base_url.clear();
    app_version.clear();
    user_agent.clear();
    current_page_url.clear();
    pending_magnet.clear();
    pending_download = PendingDownload{};
    last_clipboard_text.clear();
    launch_info = LaunchInfo{};
    update_url.clear();
    ajax_request = AjaxRequest{};
}
